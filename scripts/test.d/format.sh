#!/usr/bin/env bash
# The tracked C++ sources keep the layout of .clang-format (scripts/check-format names any that differ).
set -euo pipefail
exec bash "$(dirname "$0")/../check-format"
