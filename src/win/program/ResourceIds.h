#pragma once
// Identifiers of the program's own resources, shared by the resource script and the code.

#define IDI_GRINPAD 1
#define IDR_EMOTICONS 101
#define IDR_ABOUT_PICTURE 102

// Resource type of raw binary blocks.
#define RT_GRINPAD_DATA 256
