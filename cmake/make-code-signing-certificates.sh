#!/bin/sh
# Throw-away code-signing material for one build tree, made once by the build
# (nothing of it is kept in the repository):
#   code-ca.pem/.der/.key    the authority the test Wine prefixes trust
#   code-signer.pem/.key     a code-signing certificate from code-ca
#   code-signer.sha256       that certificate's SHA-256 thumbprint (64 hex digits)
#   other-signer.pem/.key    a code-signing certificate from code-ca that pins never name
#   stranger-ca.pem/.key     an authority nobody trusts
#   stranger-signer.pem/.key a code-signing certificate from stranger-ca
# Valid for ten years from a fixed date, so a build tree signs the same way
# whenever it is rebuilt.
set -eu
dir="${1:?folder}"
mkdir -p "$dir"
cd "$dir"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

key() {
  openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$1" 2>/dev/null
}

authority() {
  key "$tmp/$1.key"
  openssl req -x509 -new -key "$tmp/$1.key" -out "$tmp/$1.pem" -days 3650 -subj "/CN=$2/O=Quillon Tests" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -addext "subjectKeyIdentifier=hash" 2>/dev/null
}

signer() {
  key "$tmp/$1.key"
  openssl req -new -key "$tmp/$1.key" -out "$tmp/$1.csr" -subj "/CN=$3/O=Quillon Tests" 2>/dev/null
  printf 'basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\nsubjectKeyIdentifier=hash\nauthorityKeyIdentifier=keyid\n' \
    >"$tmp/$1.ext"
  openssl x509 -req -in "$tmp/$1.csr" -CA "$tmp/$2.pem" -CAkey "$tmp/$2.key" -set_serial "0x$(openssl rand -hex 8)" \
    -out "$tmp/$1.pem" -days 3650 -extfile "$tmp/$1.ext" 2>/dev/null
}

authority code-ca "Quillon Test Code Authority"
authority stranger-ca "Quillon Stranger Authority"
signer code-signer code-ca "Quillon Test Publisher"
signer other-signer code-ca "Quillon Other Publisher"
signer stranger-signer stranger-ca "Quillon Test Publisher"
openssl x509 -in "$tmp/code-ca.pem" -outform DER -out "$tmp/code-ca.der"
openssl x509 -in "$tmp/code-signer.pem" -outform DER | sha256sum | cut -c1-64 >"$tmp/code-signer.sha256"
openssl x509 -in "$tmp/other-signer.pem" -outform DER | sha256sum | cut -c1-64 >"$tmp/other-signer.sha256"
rm -f "$tmp"/*.csr "$tmp"/*.ext "$tmp"/*.srl
# Moved in last: a build interrupted half-way leaves nothing that looks made.
mv "$tmp"/* .
