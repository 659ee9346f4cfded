#pragma once

#include <QByteArray>

#include <memory>

// Where the sign-in token lives between starts: never a file. Each call is
// bounded, so an unanswering store cannot hang the caller.
class SecretStore
{
public:
    virtual ~SecretStore() = default;
    // False when the store cannot be reached; `token` is then left empty.
    virtual bool read(QByteArray *token) = 0;
    // An empty token removes the stored one. False when nothing was stored.
    virtual bool write(const QByteArray &token) = 0;
};

// The desktop's Secret Service (libsecret), one item of our own schema.
std::unique_ptr<SecretStore> makeSystemSecretStore();
