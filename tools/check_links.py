#!/usr/bin/env python3
"""Checks that every relative link in the project's Markdown files leads somewhere.

    tools/check_links.py [SOURCE_ROOT]

The files are the *.md files of the tree that git tracks or would track (without git: every
*.md file outside build/, artifacts/ and .git/). In each, every link and image
(`[text](target)`, `![alt](target)`, `[label]: target`, and `href="…"` or `src="…"` of inline
HTML) whose target has no scheme (http:, mailto: …) must name a file or folder of the tree,
relative to the Markdown file's folder (or, with a leading "/", to the root). A "#fragment"
after a Markdown file, or alone for the same file, must be one of that file's headings as
GitHub makes anchors of them: the heading's text lower-cased, with everything but letters,
digits, spaces, "-" and "_" removed and each space turned into "-"; a heading that comes
again gets "-1", "-2" … in turn. Links and headings inside code (fenced or indented blocks,
`code spans`) do not count.

Prints each broken link ("file:line: TARGET: no such file" or "…: no heading …") and exits 1
when there is one; prints a one-line count and exits 0 when there is none.
"""
import os
import re
import subprocess
import sys
import unicodedata
import urllib.parse

SKIPPED_FOLDERS = {"build", "artifacts", ".git", "node_modules"}
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")
FENCE = re.compile(r"^ {0,3}(`{3,}|~{3,})")
ATX = re.compile(r"^ {0,3}(#{1,6})(?:[ \t]+(.*?))?(?:[ \t]+#+)?[ \t]*$")
SETEXT = re.compile(r"^ {0,3}(=+|-+)[ \t]*$")
REFERENCE = re.compile(r"^ {0,3}\[[^\]]+\]:[ \t]*(<[^>]*>|\S+)")
HTML_LINK = re.compile(r"""\b(?:href|src)\s*=\s*(?:"([^"]*)"|'([^']*)')""", re.IGNORECASE)
CODE_SPAN = re.compile(r"(`+)(.+?)\1")
LIST_ITEM = re.compile(r"^ {0,3}(?:[-*+]|\d{1,9}[.)])(?:[ \t]|$)")


def markdown_files(root):
    """Paths, relative to root with "/" between folders, of the tree's Markdown files."""
    try:
        listed = subprocess.run(["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard",
                                 "--", "*.md"], capture_output=True, check=True).stdout.decode()
        files = [f for f in listed.split("\0") if f and os.path.isfile(os.path.join(root, f))]
    except (OSError, subprocess.CalledProcessError):
        files = []
        for dirpath, dirnames, names in os.walk(root):
            dirnames[:] = sorted(d for d in dirnames if d not in SKIPPED_FOLDERS)
            for name in names:
                if name.endswith(".md"):
                    files.append(os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/"))
    return sorted(set(files))


def prose_lines(text, blank_code_spans=True):
    """(line number, line) of the lines outside fenced and indented code blocks, with code
    spans blanked out unless asked to keep them."""
    fence = None
    previous_blank = True
    in_code = False
    in_list = False
    for number, line in enumerate(text.splitlines(), 1):
        opening = FENCE.match(line)
        if fence:
            if opening and opening.group(1)[0] == fence[0] and len(opening.group(1)) >= len(fence) \
                    and not line.strip()[len(opening.group(1)):].strip():
                fence = None
            continue
        if opening:
            fence = opening.group(1)
            continue
        blank = not line.strip()
        indented = line.startswith(("    ", "\t"))
        # An indented block after a blank line is code, unless it goes on a list item.
        if indented and not blank and (in_code or (previous_blank and not in_list)):
            in_code = True
            previous_blank = False
            continue
        if not blank:
            in_code = False
            if LIST_ITEM.match(line):
                in_list = True
            elif not line.startswith(" "):
                in_list = in_list and not previous_blank
        previous_blank = blank
        yield number, CODE_SPAN.sub(lambda m: " " * len(m.group(0)), line) if blank_code_spans else line


def heading_text(raw):
    """The text GitHub renders for a heading's Markdown: code spans keep their content, links
    and images their text, HTML tags and emphasis marks go."""
    spans = []

    def keep(match):
        spans.append(match.group(2).strip())
        return "\0%d\0" % (len(spans) - 1)

    text = CODE_SPAN.sub(keep, raw)
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", text)
    text = re.sub(r"!?\[([^\]]*)\]\[[^\]]*\]", r"\1", text)
    text = re.sub(r"<[^>]+>", "", text)
    text = text.replace("*", "")
    text = re.sub(r"(?<![\w])_+|_+(?![\w])", "", text)
    return re.sub("\0(\\d+)\0", lambda m: spans[int(m.group(1))], text)


def slug(text):
    """GitHub's anchor for a heading's rendered text."""
    kept = []
    for c in text.lower():
        if c in " -_" or unicodedata.category(c)[0] in "LNM":
            kept.append(c)
    return "".join(kept).replace(" ", "-")


def anchors(text):
    """Every anchor that the Markdown text's headings give, as GitHub numbers repeats."""
    seen = {}
    found = set()
    paragraph = []  # the lines of a paragraph that an underline of "=" or "-" makes a heading
    plain = False   # whether that paragraph is plain text (not a list item, quote or table)
    for _, line in prose_lines(text, blank_code_spans=False):
        heading = None
        atx = ATX.match(line)
        if atx:
            heading = atx.group(2) or ""
        elif paragraph and plain and SETEXT.match(line):
            heading = " ".join(part.strip() for part in paragraph)
        elif line.strip():
            if not paragraph:
                plain = not (LIST_ITEM.match(line) or line.lstrip().startswith((">", "|")))
            paragraph.append(line)
            continue
        paragraph = []
        if heading is None:
            continue
        base = slug(heading_text(heading.strip()))
        count = seen.get(base, 0)
        seen[base] = count + 1
        found.add(base if count == 0 else "%s-%d" % (base, count))
    return found


def links(text):
    """(line number, target) of every link, image, reference definition and HTML link."""
    for number, line in prose_lines(text):
        reference = REFERENCE.match(line)
        if reference:
            yield number, reference.group(1).strip("<>")
            continue
        for target in inline_targets(line):
            yield number, target
        for match in HTML_LINK.finditer(line):
            yield number, match.group(1) if match.group(1) is not None else match.group(2)


def inline_targets(line):
    """Targets of "](target)" and "](<target> "title")" on a line; parentheses inside a
    target are allowed when they pair up."""
    at = 0
    while True:
        start = line.find("](", at)
        if start < 0:
            return
        i = start + 2
        if i < len(line) and line[i] == "<":
            end = line.find(">", i)
            if end < 0:
                return
            yield line[i + 1:end]
            at = end
            continue
        depth = 0
        j = i
        while j < len(line):
            c = line[j]
            if c == "(":
                depth += 1
            elif c == ")":
                if depth == 0:
                    break
                depth -= 1
            elif c in " \t" and depth == 0:
                break
            j += 1
        yield line[i:j]
        at = j


def check(root):
    root = os.path.abspath(root)
    files = markdown_files(root)
    texts = {}

    def text_of(path):
        if path not in texts:
            with open(os.path.join(root, path), encoding="utf-8") as f:
                texts[path] = f.read()
        return texts[path]

    problems = []
    count = 0
    for path in files:
        folder = os.path.dirname(path)
        for number, target in links(text_of(path)):
            if not target or SCHEME.match(target):
                continue
            count += 1
            place, _, fragment = target.partition("#")
            place = urllib.parse.unquote(place)
            if place:
                joined = place.lstrip("/") if place.startswith("/") else os.path.join(folder, place)
                resolved = os.path.normpath(joined).replace(os.sep, "/")
                if resolved == ".." or resolved.startswith("../") or not os.path.exists(os.path.join(root, resolved)):
                    problems.append("%s:%d: %s: no such file or folder in the tree" % (path, number, target))
                    continue
            else:
                resolved = path
            if fragment and resolved.endswith(".md") and os.path.isfile(os.path.join(root, resolved)):
                if urllib.parse.unquote(fragment) not in anchors(text_of(resolved)):
                    problems.append("%s:%d: %s: no heading of %s has the anchor #%s"
                                    % (path, number, target, resolved, fragment))
    for problem in problems:
        print(problem)
    if problems:
        print("check_links: %d of %d relative links in %d Markdown files are broken" % (len(problems), count, len(files)))
        return 1
    print("check_links: all %d relative links in %d Markdown files resolve" % (count, len(files)))
    return 0


if __name__ == "__main__":
    sys.exit(check(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")))
