// A publisher's side of the update feed, for tests and benchmarks: a fresh
// Ed25519 key pair, and the ".sig" file of a feed.
#pragma once

#include <QByteArray>

class FeedSigner
{
public:
    FeedSigner();  // a fresh key pair
    ~FeedSigner();
    FeedSigner(const FeedSigner &) = delete;
    FeedSigner &operator=(const FeedSigner &) = delete;

    // The 32 raw public-key bytes.
    QByteArray publicKey() const;
    // The 64 signature bytes of `message`.
    QByteArray sign(const QByteArray &message) const;
    // The ".sig" file: base64 of sign(message) and a line feed.
    QByteArray sigFile(const QByteArray &message) const;

private:
    struct evp_pkey_st *m_key = nullptr;
};
