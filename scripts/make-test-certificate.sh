#!/bin/bash
# Makes the test certificates the build signs with when no publisher certificate is given, once:
# a test root (certs/ashkeld-test-root.pem) and a code-signing certificate it issued, with its key,
# in a PKCS#12 file (certs/ashkeld-test-signing.p12) whose password is in
# certs/ashkeld-test-signing.pass. The results are committed, so every developer and CI sign with
# the same key and two builds of one commit give the same bytes; run this again only to replace
# them. They are test certificates: nobody trusts this root but our own checks.
#   make-test-certificate.sh [FOLDER]    (default: certs/ beside scripts/)
set -euo pipefail
out=${1:-$(cd "$(dirname "$0")/.." && pwd)/certs}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Valid from 2000 to the end of 2049 (the last date a UTCTime can hold), so that neither the
# commit's date, which becomes the signing time, nor today's leaves the range.
cat >"$work/ca.cnf" <<CNF
[ca]
default_ca = test_ca
[test_ca]
dir = $work
database = $work/index.txt
new_certs_dir = $work
serial = $work/serial
default_md = sha256
policy = any
unique_subject = no
copy_extensions = none
[any]
commonName = supplied
organizationName = optional
localityName = optional
countryName = optional
[req]
distinguished_name = dn
prompt = no
[dn]
[root]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[signing]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
CNF
touch "$work/index.txt"
echo 01 >"$work/serial"
ca() { openssl ca -batch -notext -config "$work/ca.cnf" -startdate 20000101000000Z -enddate 20491231235959Z "$@" 2>/dev/null; }

openssl req -new -newkey rsa:2048 -nodes -keyout "$work/root.key" -out "$work/root.csr" \
    -subj "/C=FI/O=Ashkeld TEST ONLY/CN=Ashkeld TEST Root (not trusted, for tests only)" 2>/dev/null
ca -selfsign -keyfile "$work/root.key" -extensions root -in "$work/root.csr" -out "$out/ashkeld-test-root.pem"
openssl req -new -newkey rsa:2048 -nodes -keyout "$work/signing.key" -out "$work/signing.csr" \
    -subj "/C=FI/L=Tampere/O=Ashkeld TEST ONLY/CN=Ashkeld TEST Code Signing (not trusted, for tests only)" 2>/dev/null
ca -keyfile "$work/root.key" -cert "$out/ashkeld-test-root.pem" -extensions signing -in "$work/signing.csr" \
    -out "$work/signing.pem"

echo "ashkeld-test-only" >"$out/ashkeld-test-signing.pass"
openssl pkcs12 -export -inkey "$work/signing.key" -in "$work/signing.pem" -certfile "$out/ashkeld-test-root.pem" \
    -name "Ashkeld TEST Code Signing" -passout "file:$out/ashkeld-test-signing.pass" -out "$out/ashkeld-test-signing.p12"
echo "make-test-certificate: $out/ashkeld-test-root.pem, $out/ashkeld-test-signing.p12"
