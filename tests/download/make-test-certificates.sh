#!/bin/sh
# Throw-away TLS material for the certificate tests, made afresh in DIR each
# run (nothing of it is kept in the repository):
#   test-ca.pem            the authority the tests trust
#   other-ca.pem           an authority that signed nothing the servers show
#   loopback.pem/.key      a server certificate from test-ca for 127.0.0.1 and localhost
#   elsewhere.pem/.key     a server certificate from test-ca for elsewhere.example only
set -eu
dir="${1:?folder}"
cd "$dir"

key() {
  openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out "$1" 2>/dev/null
}

authority() {
  key "$1.key"
  openssl req -x509 -new -key "$1.key" -out "$1.pem" -days 2 -subj "/CN=$2" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
}

server() {
  key "$1.key"
  openssl req -new -key "$1.key" -out "$1.csr" -subj "/CN=$2"
  printf 'basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\nsubjectAltName=%s\n' \
    "$3" >"$1.ext"
  openssl x509 -req -in "$1.csr" -CA test-ca.pem -CAkey test-ca.key -CAcreateserial -out "$1.pem" -days 2 \
    -extfile "$1.ext" 2>/dev/null
}

authority test-ca "Quillon Test Authority"
authority other-ca "Quillon Other Authority"
server loopback 127.0.0.1 "IP:127.0.0.1,DNS:localhost"
server elsewhere elsewhere.example "DNS:elsewhere.example"
