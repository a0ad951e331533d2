#!/bin/sh
# The manual page must format without a single warning. Exits 77 (skipped)
# when neither groff nor mandoc is installed.
# Usage: manual_page_lint_test.sh PAGE
set -eu
page=$1
checked=no
if command -v groff >/dev/null 2>&1; then
    messages=$(groff -man -ww -z "$page" 2>&1) || true
    if [ -n "$messages" ]; then
        printf 'groff:\n%s\n' "$messages" >&2
        exit 1
    fi
    checked=yes
fi
if command -v mandoc >/dev/null 2>&1; then
    if ! messages=$(mandoc -T lint "$page" 2>&1) || [ -n "$messages" ]; then
        printf 'mandoc:\n%s\n' "$messages" >&2
        exit 1
    fi
    checked=yes
fi
if [ "$checked" = no ]; then
    echo "neither groff nor mandoc is installed: not checked" >&2
    exit 77
fi
