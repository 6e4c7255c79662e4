#!/bin/sh
# Redraws the program icon and the two guard indicator images (ImageMagick).
# Everything is drawn at four times the size and scaled down for clean edges.
set -eu
cd "$(dirname "$0")"
FONT=DejaVu-Sans-Bold

# Program icon, 32 x 32: a green shield with a row of hedge crowns.
convert -size 128x128 xc:none \
  -fill '#1f5f2a' -stroke '#0d2e13' -strokewidth 6 \
  -draw 'path "M 64,6 L 116,22 L 112,70 Q 104,104 64,122 Q 24,104 16,70 L 12,22 Z"' \
  -stroke none -fill '#4caf50' \
  -draw 'circle 40,64 40,44' -draw 'circle 64,56 64,34' -draw 'circle 88,64 88,44' \
  -fill '#81c784' -draw 'circle 58,48 58,40' -draw 'circle 34,58 34,52' -draw 'circle 82,58 82,52' \
  -fill '#6d4c2f' -draw 'rectangle 36,80 92,88' -draw 'rectangle 60,80 68,106' \
  -resize 32x32 -colors 255 PNG32:icon.png

# The same icon for the desktop (linux/icons, installed into the hicolor
# theme beside linux/hedgerow.svg, which draws the same shapes).
for size in 16 24 32 48 64 128 256; do
  convert -size 512x512 xc:none \
    -fill '#1f5f2a' -stroke '#0d2e13' -strokewidth 24 \
    -draw 'path "M 256,24 L 464,88 L 448,280 Q 416,416 256,488 Q 96,416 64,280 L 48,88 Z"' \
    -stroke none -fill '#4caf50' \
    -draw 'circle 160,256 160,176' -draw 'circle 256,224 256,136' -draw 'circle 352,256 352,176' \
    -fill '#81c784' -draw 'circle 232,192 232,160' -draw 'circle 136,232 136,208' \
    -draw 'circle 328,232 328,208' \
    -fill '#6d4c2f' -draw 'rectangle 144,320 368,352' -draw 'rectangle 240,320 272,424' \
    -resize ${size}x${size} PNG32:linux/icons/hedgerow-$size.png
done

# Indicator images, 118 x 46: shield and words, green while guarding, grey when not.
indicator() {
  out=$1 face=$2 edge=$3 word=$4
  convert -size 472x184 xc:'#f4f4f4' \
    -fill "$face" -stroke "$edge" -strokewidth 8 -draw 'roundrectangle 8,8 463,175 28,28' \
    -stroke none -fill white \
    -draw 'path "M 92,30 L 140,44 L 136,92 Q 128,134 92,154 Q 56,134 48,92 L 44,44 Z"' \
    -fill white -font $FONT -pointsize 52 -draw "text 170,82 'GUARD'" \
    -pointsize 60 -draw "text 170,146 '$word'" \
    -resize 118x46 PNG32:"$out"
}
indicator guard_on.png '#2e7d32' '#1b5e20' 'ON'
indicator guard_off.png '#8d8d8d' '#616161' 'OFF'
# The shield's mark: a tick while guarding, a bar when not.
mogrify -fill none -stroke '#2e7d32' -strokewidth 3 -draw 'polyline 16,23 21,28 29,16' guard_on.png
mogrify -fill '#8d8d8d' -stroke none -draw 'rectangle 16,21 30,25' guard_off.png

# The same images as Windows resources (win32/hedgerow.rc): an icon with a
# small size for captions, and opaque 24-bit bitmaps for the indicator.
convert icon.png -define icon:auto-resize=32,16 win32/hedgerow.ico
for image in guard_on guard_off; do
  convert $image.png -background '#f4f4f4' -alpha remove -type TrueColor BMP3:win32/$image.bmp
done
