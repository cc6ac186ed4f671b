#!/usr/bin/env bash
# Converts a folder of generated images with tolvane-batch into each output format and checks
# what it wrote, reading the outputs with this platform's libvips:
#   scripts/windows/check-conversions.sh DIR DIR_AS_THE_PROGRAM_NAMES_IT PROGRAM [ARGUMENT...]
# The images (JPEG, PNG with transparency, WebP, TIFF, GIF, BMP; made with ImageMagick) go into
# "DIR/Été 2026", a name with an accent and a blank; the program is given that folder under the
# second name (for a Windows program under Wine, C:\... of a folder inside the prefix). Exits 1
# when any output is missing or not what was asked.
set -euo pipefail
[ $# -ge 3 ] || {
    echo "usage: $0 DIR DIR_AS_THE_PROGRAM_NAMES_IT PROGRAM [ARGUMENT...]" >&2
    exit 2
}
dir=$1 named=$2
shift 2
for tool in convert vipsheader vips; do
    command -v "$tool" >/dev/null || {
        echo "$tool is missing: apt-get install imagemagick libvips-tools" >&2
        exit 2
    }
done
separator=/
[[ $named == *\\* ]] && separator=\\
folder="$dir/Été 2026"
program_folder="$named${separator}Été 2026"
rm -rf "$folder"
mkdir -p "$folder"

# name, width, height (even, so that half of each is exact)
sources=("photo.jpg|640|480" "clear.png|320|240" "leaf.webp|400|300" "scan.tiff|500|360"
    "logo.gif|200|100" "old.bmp|320|200")
draw() {
    local size="$2x$3"
    case $1 in
    photo.jpg) convert -size "$size" gradient:navy-orange "$4" ;;
    # RGBA, not a palette: a red disc, the corners fully transparent
    clear.png) convert -size "$size" xc:none -fill '#c03020' -draw 'circle 160,120 160,40' "PNG32:$4" ;;
    leaf.webp) convert -size "$size" gradient:green-yellow "$4" ;;
    scan.tiff) convert -size "$size" gradient:white-blue -depth 8 -compress lzw "$4" ;;
    logo.gif) convert -size "$size" gradient:red-blue "$4" ;;
    old.bmp) convert -size "$size" gradient:purple-white "BMP3:$4" ;; # 24 bits, the most common
    esac
}
for source in "${sources[@]}"; do
    IFS='|' read -r name width height <<<"$source"
    draw "$name" "$width" "$height" "$folder/$name"
done

failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}
alpha_minimum() {
    local band
    band=$(mktemp --suffix=.v)
    vips extract_band "$1" "$band" 3 2>/dev/null
    vips min "$band"
    rm -f "$band"
}

# format, extension, loader that reads it back
formats=("jpg|jpg|jpegload" "webp|webp|webpload" "png|png|pngload" "avif|avif|heifload")
for format in "${formats[@]}"; do
    IFS='|' read -r option extension loader <<<"$format"
    out="out-$option"
    if ! "$@" --mode percent --percent 50 --format "$option" \
        "$program_folder" "$program_folder$separator$out" >"$folder/$out.log" 2>&1; then
        fail "--format $option exited with an error:"
        cat "$folder/$out.log" >&2
    fi
    for source in "${sources[@]}"; do
        IFS='|' read -r name width height <<<"$source"
        file="$folder/$out/${name%.*}.$extension"
        what="$name to $option"
        if [ ! -f "$file" ]; then
            fail "$what: no $file"
            continue
        fi
        got=$(vipsheader -f vips-loader "$file" 2>/dev/null)
        [ "$got" = "$loader" ] || fail "$what: read by $got, not $loader"
        got="$(vipsheader -f width "$file" 2>/dev/null)x$(vipsheader -f height "$file" 2>/dev/null)"
        [ "$got" = "$((width / 2))x$((height / 2))" ] || fail "$what: $got, not $((width / 2))x$((height / 2))"
        bands=$(vipsheader -f bands "$file" 2>/dev/null)
        if [ "$name" = clear.png ] && [ "$option" != jpg ]; then
            # Transparency kept: four bands, the corners still clear (lossy formats come close).
            [ "$bands" = 4 ] || fail "$what: $bands bands, its transparency lost"
            if [ "$bands" = 4 ]; then
                minimum=$(alpha_minimum "$file")
                [ "${minimum%.*}" -le 8 ] || fail "$what: nothing transparent left (alpha at least $minimum)"
            fi
        elif [ "$name" = photo.jpg ] || [ "$option" = jpg ]; then
            # No transparency where the source had none, nor in a JPEG.
            [ "$bands" = 3 ] || fail "$what: $bands bands, not 3"
        fi
    done
done

if [ "$failures" -gt 0 ]; then
    echo "$failures checks of the conversions failed (outputs in $folder)" >&2
    exit 1
fi
echo "Converted ${#sources[@]} images into ${#formats[@]} formats in \"$program_folder\": every output checked"
