#!/bin/bash
# Signs a Windows program or library in place with an Authenticode signature (SHA-256):
#   sign.sh PKCS12 PASSWORD_FILE NAME URL TIMESTAMP_SERVER FILE     (TIMESTAMP_SERVER may be "")
# The signing time written into the signature is the commit's (or SOURCE_DATE_EPOCH), never the
# clock's, so two builds of one commit sign to the same bytes; a timestamp server, when named,
# adds its own countersignature with the real time.
set -euo pipefail
(($# == 6)) || { echo "usage: sign.sh PKCS12 PASSWORD_FILE NAME URL TIMESTAMP_SERVER FILE" >&2; exit 2; }
pkcs12=$1 password=$2 name=$3 url=$4 timestamp=$5 file=$6
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
    SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 946684800)
fi
options=(-pkcs12 "$pkcs12" -readpass "$password" -h sha256 -n "$name" -i "$url" -time "$SOURCE_DATE_EPOCH")
if [[ -n $timestamp ]]; then
    options+=(-ts "$timestamp")
fi
rm -f "$file.signed"
if ! "${OSSLSIGNCODE:-osslsigncode}" sign "${options[@]}" -in "$file" -out "$file.signed" >"$file.sign.log" 2>&1; then
    cat "$file.sign.log" >&2
    rm -f "$file.signed" "$file"
    echo "sign: cannot sign $file" >&2
    exit 1
fi
rm -f "$file.sign.log"
mv "$file.signed" "$file"
