/*
 * Holds an OpenSSL Ed25519 key made at construction and freed at destruction. publicKey() copies
 * out its raw bytes, sign() signs a message with it, and sigFile() base64-encodes that signature
 * and adds a line feed.
 */
#include "FeedSigner.h"

#include <openssl/evp.h>

FeedSigner::FeedSigner()
{
    m_key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
}

FeedSigner::~FeedSigner()
{
    EVP_PKEY_free(m_key);
}

QByteArray FeedSigner::publicKey() const
{
    QByteArray key(32, Qt::Uninitialized);
    size_t length = size_t(key.size());
    EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<unsigned char *>(key.data()), &length);
    return key;
}

QByteArray FeedSigner::sign(const QByteArray &message) const
{
    QByteArray signature(64, Qt::Uninitialized);
    size_t length = size_t(signature.size());
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    // The digest is null because Ed25519 signs the whole message itself rather than a prehash.
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key);
    EVP_DigestSign(context, reinterpret_cast<unsigned char *>(signature.data()), &length,
                   reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()));
    EVP_MD_CTX_free(context);
    return signature;
}

QByteArray FeedSigner::sigFile(const QByteArray &message) const
{
    return sign(message).toBase64() + '\n';
}
