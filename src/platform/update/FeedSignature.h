// The update feed's signature: Ed25519 over the feed's exact bytes, made
// with the publisher's private key and checked with the public key the build
// carries (FONTLARK_UPDATE_PUBLIC_KEY). It is published beside the feed, at
// the feed's address + ".sig", as the base64 of the 64 signature bytes
// (surrounding white space allowed).
//
// Pure functions over OpenSSL 3; any thread.
#pragma once

#include <QByteArray>

namespace FeedSignature {

// The 64 signature bytes of a ".sig" file, or empty when it is not one.
QByteArray decode(const QByteArray &sigFile);

// True only when `signature` (64 bytes) is a valid Ed25519 signature of
// `message` by `publicKey` (32 raw bytes). Anything malformed is false.
bool verify(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey);

} // namespace FeedSignature
