#include "Runtime/Serialize/Bundles/GenerateHash.h"

#include <atomic>
#include <cstdio>

#include <openssl/err.h>
#include <openssl/evp.h>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"

// The four steps of the digest service and the engine's texts for their
// failures. OpenSSL's EVP interface stands in for the system provider:
// allocating the context is acquiring it, selecting SHA-1 is creating the
// hasher. The error code is OpenSSL's packed error, printed in hex.
namespace
{
enum HashStep
{
    kStepNone = 0,
    kStepAcquireContext = 1,
    kStepCreateHasher = 2,
    kStepHashData = 3,
    kStepGetHashValue = 4
};

// Everything this file keeps for the process, as it is at process start.
struct GenerateHashState
{
    // The step a test makes fail (kStepNone: none); hashing runs on any thread.
    std::atomic<int> failStep{kStepNone};
};
GenerateHashState s_GenerateHashState;

void ResetGenerateHashState()
{
    s_GenerateHashState.failStep.store(kStepNone, std::memory_order_relaxed);
}
const bool s_GenerateHashStateResetRegistered = RegisterStateReset(ResetGenerateHashState, kStateResetBundles);

bool Injected(HashStep step)
{
    return s_GenerateHashState.failStep.load(std::memory_order_relaxed) == step;
}

unsigned long LastError()
{
    unsigned long err = ERR_get_error();
    ERR_clear_error();
    return err;
}
} // namespace

void SetGenerateHashFailureForTests(int step)
{
    s_GenerateHashState.failStep.store(step, std::memory_order_relaxed);
}

std::string GenerateHash(const uint8_t* data, int length)
{
    EVP_MD_CTX* context = Injected(kStepAcquireContext) ? nullptr : EVP_MD_CTX_new();
    if (context == nullptr)
    {
        PrintToLog("GenerateHash: failed to acquire context, err=%lx\n", LastError());
        return std::string();
    }

    std::string result;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (Injected(kStepCreateHasher) || EVP_DigestInit_ex(context, EVP_sha1(), nullptr) != 1)
        PrintToLog("GenerateHash: failed to create hasher, err=%lx\n", LastError());
    else if (Injected(kStepHashData) || length < 0 || (length > 0 && data == nullptr) ||
             EVP_DigestUpdate(context, data, size_t(length)) != 1)
        PrintToLog("GenerateHash: failed to hash data, err=%lx\n", LastError());
    else if (Injected(kStepGetHashValue) || EVP_DigestFinal_ex(context, digest, &digestLength) != 1 ||
             digestLength != 20)
        PrintToLog("GenerateHash: failed to get hash value, err=%lx\n", LastError());
    else
    {
        char text[41];
        for (unsigned int i = 0; i < 20; ++i)
            snprintf(text + 2 * i, 3, "%02x", digest[i]);
        result.assign(text, 40);
    }

    EVP_MD_CTX_free(context);
    return result;
}
