"""For the tests of the tree checkers in tools/: a small tree of files made in a temporary
folder, and the checker run over it."""
import os
import subprocess
import sys
import tempfile

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")


def make_tree(root, files):
    """Writes each file of `files` (path: text) below root, with its folders."""
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


def run_on_tree(tool, files):
    """Runs tools/TOOL over a tree of `files`; gives its exit status and what it printed."""
    with tempfile.TemporaryDirectory() as root:
        make_tree(root, files)
        done = subprocess.run([sys.executable, os.path.join(TOOLS, tool), root], capture_output=True, text=True)
        return done.returncode, done.stdout
