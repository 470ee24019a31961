#pragma once
// Identifiers of the program's own resources, shared by the resource script and the code.

#define IDI_GRINPAD 1
// The emoticon pictures: the design's 24-pixel ones, and the 48-pixel ones every larger size
// is made from; each a PNG strip of the 114 pictures side by side.
#define IDR_EMOTICONS 101
#define IDR_ABOUT_PICTURE 102
#define IDR_EMOTICONS_LARGE 103

// Resource type of raw binary blocks.
#define RT_GRINPAD_DATA 256
