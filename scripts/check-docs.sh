#!/usr/bin/env bash
# Checks that every path the repository's Markdown files name is a file or folder of the tree, so
# that a document cannot go on naming a file that was renamed or removed. Exits with 1 and lists
# each missing path with the document that names it.
#
#   scripts/check-docs.sh
#
# What counts as a path:
# - in code (`...` spans and fenced blocks), each word that begins with src/, tests/, bench/,
#   scripts/, docs/, packaging/ or fuzz/, from the top of the repository; trailing punctuation and
#   a line number (":42") are dropped;
# - the target of every link or image whose target is not an address (`[text](target)`), from the
#   folder of the document, as a reader of the rendered page follows it.
# Words holding a placeholder or a pattern (`fuzz/corpus/<name>`, `src/core/*/CMakeLists.txt`,
# `{h,cpp}`, `$VAR`) name no single file and are skipped, as are paths under a folder git ignores
# (`bench/out/...`): those are made by a run, never kept in the tree.
set -euo pipefail
cd "$(dirname "$0")/.."

prefixes='^(src|tests|bench|scripts|docs|packaging|fuzz)/'
placeholder='[][<>*?{}$%]'

# In a git checkout a path is of the tree when git tracks it (a file left untracked would be
# missing from the next clone) and it is there; elsewhere (an unpacked archive) when it is there.
in_git=
declare -A tracked=()
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    in_git=1
    while IFS= read -r -d '' file; do
        tracked[$file]=1
        folder=$file
        while [[ $folder == */* ]]; do
            folder=${folder%/*}
            [ -n "${tracked[$folder]:-}" ] && break
            tracked[$folder]=1
        done
    done < <(git ls-files -z)
    mapfile -d '' documents < <(git ls-files -z -- '*.md')
else
    mapfile -d '' documents < <(find . -name '*.md' -not -path './build/*' -not -path './bench/out/*' -printf '%P\0')
fi

in_tree() {
    local path=${1%/}
    [ -e "$path" ] || return 1
    [ -z "$in_git" ] || [ -n "${tracked[$path]:-}" ] || [ "$path" = . ]
}

ignored() {
    [ -n "$in_git" ] && git check-ignore -q --no-index -- "$1" 2> /dev/null
}

# Prints "code<TAB>word" for each word of code and "link<TAB>target" for each link target of a
# Markdown file. Spans and link texts may run over several lines, so the prose is taken whole.
names_of() {
    awk '
        /^[ \t]*(```|~~~)/ { fenced = !fenced; prose = prose "\n"; next }
        fenced { code = code " " $0; prose = prose "\n"; next }
        { prose = prose $0 "\n" }
        END {
            text = prose
            while (match(text, /`[^`]+`/)) {
                code = code " " substr(text, RSTART + 1, RLENGTH - 2)
                text = substr(text, 1, RSTART - 1) " " substr(text, RSTART + RLENGTH)
            }
            n = split(code, words, /[ \t\n]+/)
            for (i = 1; i <= n; i++)
                if (words[i] != "")
                    print "code\t" words[i]
            while (match(text, /\]\([^) \t\n]+/)) {
                print "link\t" substr(text, RSTART + 2, RLENGTH - 2)
                text = substr(text, RSTART + RLENGTH)
            }
        }' "$1"
}

missing=()
for document in "${documents[@]}"; do
    base=$(dirname "$document")
    while IFS=$'\t' read -r kind name; do
        if [ "$kind" = code ]; then
            name=${name#[\(\"\']}
            while [[ $name =~ [\)\"\'.,\;:]$ ]]; do name=${name%?}; done
            [[ $name =~ $prefixes ]] || continue
            [[ $name =~ $placeholder ]] && continue
            [[ $name =~ ^(.*):[0-9]+$ ]] && name=${BASH_REMATCH[1]}
            path=$name
        else
            [[ $name =~ ^[a-zA-Z][a-zA-Z0-9+.-]*: || $name == \#* ]] && continue
            name=${name%%#*}
            name=${name%%\?*}
            if [[ $name == /* ]]; then
                path=${name#/}
            else
                path=$(realpath -m --relative-to=. -- "$base/$name")
            fi
        fi
        in_tree "$path" || ignored "$path" || missing+=("$document: $name")
    done < <(names_of "$document")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Paths named in the documents that are not in the tree:" >&2
    printf '  %s\n' "${missing[@]}" >&2
    exit 1
fi
echo "check-docs: every path named in ${#documents[@]} Markdown files is in the tree"
