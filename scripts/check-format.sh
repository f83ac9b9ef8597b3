#!/usr/bin/env bash
# Fails, naming file and line, where a C or C++ source of ours differs from what the tree's
# .clang-format makes of it; `clang-format -i <file>` mends one. Build output is not ours.
#   scripts/check-format.sh
source "$(dirname "$0")/common.sh"

cd "${VANTREL_ROOT}"
mapfile -t sources < <(find . \( -path ./.git -o -path ./build -o -path './build-*' -o -path ./dist \) -prune \
    -o -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print | sort)

if ! clang-format --dry-run --Werror "${sources[@]}"; then
    echo "not formatted as .clang-format has it (clang-format $(clang-format --version | grep -o '[0-9][0-9.]*' | head -n 1))" >&2
    exit 1
fi
echo "${#sources[@]} sources formatted as .clang-format has it"
