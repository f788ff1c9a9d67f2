#!/bin/sh
# Renders every SVG source in svg/ to a PNG of its exact size in png/, and the
# program's icon in every size the desktop asks for.
# Needs rsvg-convert (Debian package librsvg2-bin) and the DejaVu fonts
# (fonts-dejavu-core) for the lettering of the logos.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
cd "$here"

if ! command -v rsvg-convert >/dev/null 2>&1; then
    echo "render.sh: rsvg-convert not found (apt-get install librsvg2-bin)" >&2
    exit 1
fi

mkdir -p png

render() { # name width height
    rsvg-convert --width "$2" --height "$3" --format png \
        --output "png/$1.png" "svg/$1.svg"
    echo "png/$1.png  $2x$3"
}

i=0
while [ "$i" -le 14 ]; do
    name=$(printf '%02d' "$i")
    render "$name" 32 32
    i=$((i + 1))
done

# The program's icon in the sizes of the desktop's icon theme.
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "png/dududozid_$size.png" "svg/dududozid.svg"
    echo "png/dududozid_$size.png  ${size}x$size"
done

render logo_kelb 221 123
render logo_orle 173 105
render logo_brun 160  42
