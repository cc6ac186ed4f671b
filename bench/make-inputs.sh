#!/usr/bin/env bash
# Makes the benchmark's input folders once; later runs reuse them.
#
#   bench/make-inputs.sh DIR [quick]
#
# None of Debian's wallpaper packages ships a folder of large camera photographs (they hold a
# handful of big JPEGs at most, mostly flat digital art that decodes far faster than a photo), so
# the pictures are synthesised: smooth light and colour fields, shapes with crisp edges, mid-scale
# texture and per-pixel grain. That gives the file sizes and decoding cost of real photos, and the
# same bytes on every machine.
set -euo pipefail

dir=$1
quick=${2:-}
# Bump when the synthesis changes, so cached inputs are made again.
recipe=1

# WebP at effort 6 dominates the run time on PNGs with transparency, hence fewer PNGs than photos.
if [ -n "$quick" ]; then
    photo_count=4 photo_w=3000 photo_h=2000
    png_count=2 png_w=1600 png_h=900
    large_w=2560 large_h=1440
    huge=8000
else
    photo_count=12 photo_w=6000 photo_h=4000
    png_count=6 png_w=5120 png_h=2880
    large_w=5120 large_h=2880
    huge=20000
fi
# Many small files, where the cost per file (start of a pipeline, the encoder's set-up, the
# writing) weighs more than the pixels: crops of the photos at a quarter of their size.
small_w=461 small_h=259
small_count=$([ -n "$quick" ] && echo 50 || echo 500)
stamp="$dir/.made"
want="recipe=$recipe photos=${photo_count}x${photo_w}x${photo_h} pngs=${png_count}x${png_w}x${png_h}"
want+=" large=${large_w}x${large_h} huge=$huge"
small_stamp="$dir/.made-small"
small_want="small=${small_count}x${small_w}x${small_h}"
made() { [ -f "$1" ] && [ "$(cat "$1")" = "$2" ]; }
if made "$stamp" "$want" && made "$small_stamp" "$small_want"; then
    exit 0
fi
work=
trap '[ -z "$work" ] || rm -rf "$work"' EXIT

# make_small: the small files, cut from the photos (made first when missing).
make_small() {
    echo "  small/ ($small_count × ${small_w}x${small_h})" >&2
    rm -rf "$dir/small" && mkdir -p "$dir/small"
    local photos=("$dir"/photos/*) t="$work/small.v"
    local per=$(((small_count + ${#photos[@]} - 1) / ${#photos[@]})) n=0 p i
    for p in "${photos[@]}"; do
        vips resize "$p" "$t" 0.25 --kernel lanczos3
        local w h
        w=$(vipsheader -f width "$t") h=$(vipsheader -f height "$t")
        for i in $(seq 0 $((per - 1))); do
            [ $n -lt "$small_count" ] || break
            n=$((n + 1))
            # Crops spread over the picture, each a little different from the next.
            vips crop "$t" "$dir/small/$(printf 'small-%03d.jpg' $n)[Q=90]" \
                $(((i * 97) % (w - small_w))) $(((i * 53) % (h - small_h))) $small_w $small_h
        done
    done
    echo "$small_want" >"$small_stamp"
}

if made "$stamp" "$want"; then
    work=$(mktemp -d "$dir/.work.XXXXXX")
    make_small
    exit 0
fi

rm -rf "$dir"
mkdir -p "$dir/photos" "$dir/pngs" "$dir/huge-jpeg" "$dir/large-png"
work=$(mktemp -d "$dir/.work.XXXXXX")

# synth W H SEED OUT GRAIN ALPHA
# Everything is composed at a quarter of the size and upscaled once: full-size float
# intermediates of the 20000x20000 picture would need several gigabytes on disk.
synth() {
    local W=$1 H=$2 seed=$3 out=$4 grain=$5 alpha=$6
    local t="$work/s"
    rm -rf "$t" && mkdir "$t"
    local w4=$((W / 4)) h4=$((H / 4))
    # One random value per CELL pixels, smoothly interpolated: CELL sets the feature size.
    field() { # NAME CELL SIGMA MEAN SEED
        vips gaussnoise "$t/n.v" $((w4 / $2 + 3)) $((h4 / $2 + 3)) --sigma "$3" --mean "$4" --seed "$5"
        vips resize "$t/n.v" "$t/n2.v" "$2" --kernel cubic
        vips crop "$t/n2.v" "$t/$1.v" 0 0 $w4 $h4
    }
    field broad 250 12 0 "$seed"
    field shape 80 40 0 $((seed + 1))
    field texture 6 5 0 $((seed + 2))
    field a 300 9 2 $((seed + 3))
    field b 300 12 8 $((seed + 4))
    # Near-binary shapes: objects with edges, not just fog.
    vips linear "$t/shape.v" "$t/shape8.v" 6 128 --uchar
    vips linear "$t/shape8.v" "$t/shapes.v" -- 0.12 -15
    # Light falling from the top, as in most outdoor pictures.
    vips xyz "$t/xyz.v" $w4 $h4
    vips extract_band "$t/xyz.v" "$t/y.v" 1
    vips linear "$t/y.v" "$t/light.v" -- "$(awk -v h=$h4 'BEGIN { printf "%.8f", -35 / h }')" 70
    vips sum "$t/light.v $t/broad.v $t/shapes.v $t/texture.v" "$t/L.v"
    vips bandjoin "$t/L.v $t/a.v $t/b.v" "$t/lab.v"
    vips copy "$t/lab.v" "$t/lab2.v" --interpretation lab
    vips colourspace "$t/lab2.v" "$t/rgbf.v" srgb
    vips cast "$t/rgbf.v" "$t/rgb.v" uchar
    vips resize "$t/rgb.v" "$t/big.v" 4 --kernel cubic
    vips gaussnoise "$t/g.v" "$W" "$H" --sigma "$grain" --mean 0 --seed $((seed + 5))
    vips cast "$t/g.v" "$t/g8.v" char
    if [ "$alpha" = 1 ]; then
        # Cut-out subject with soft edges on a transparent surround.
        vips resize "$t/shape8.v" "$t/mask.v" 4 --kernel cubic
        vips add "$t/big.v" "$t/g8.v" "$t/grainy.v"
        vips cast "$t/grainy.v" "$t/grainy8.v" uchar
        vips bandjoin "$t/grainy8.v $t/mask.v" "$out"
    else
        vips add "$t/big.v" "$t/g8.v" "$out"
    fi
    rm -rf "$t"
}

echo "making benchmark inputs in $dir (once)" >&2
for i in $(seq 1 $photo_count); do
    name=$(printf 'photo-%02d.jpg' "$i")
    echo "  photos/$name" >&2
    synth $photo_w $photo_h $((i * 10)) "$dir/photos/${name}[Q=90]" 5 0
done
for i in $(seq 1 $png_count); do
    name=$(printf 'render-%02d.png' "$i")
    echo "  pngs/$name" >&2
    # Odd-numbered files carry transparency; PNGs are rarely as grainy as camera output.
    synth $png_w $png_h $((1000 + i * 10)) "$dir/pngs/$name" 2 $((i % 2))
done
if [ $large_w = $png_w ] && [ $large_h = $png_h ]; then
    ln "$dir/pngs/render-01.png" "$dir/large-png/large.png"
else
    echo "  large-png/large.png" >&2
    synth $large_w $large_h 1010 "$dir/large-png/large.png" 2 1
fi
echo "  huge-jpeg/huge.jpg (${huge}x${huge})" >&2
synth $huge $huge 7000 "$dir/huge-jpeg/huge.jpg[Q=90]" 5 0

echo "$want" >"$stamp"
make_small
