#include "PlatformLayers/NetworkTransport/Handshake.h"

namespace NetworkTransport
{
namespace Handshake
{
void Hello::Write(BitStream& out) const
{
    out.Write(uint8_t(kHello));
    out.Write(version);
    out.Write(guid);
    out.WriteBytes(nonce, kNonceBytes);
    out.Write(time);
}

bool Hello::Read(BitStream& in)
{
    return in.Read(version) && in.Read(guid) && in.ReadBytes(nonce, kNonceBytes) && in.Read(time);
}

void Challenge::Write(BitStream& out) const
{
    out.Write(uint8_t(kChallenge));
    out.Write(guid);
    out.WriteBytes(nonce, kNonceBytes);
    out.Write(echo);
    out.Write(time);
    out.Write(sealed);
    if (sealed)
        out.WriteBytes(key, kKeyBytes);
}

bool Challenge::Read(BitStream& in)
{
    return in.Read(guid) && in.ReadBytes(nonce, kNonceBytes) && in.Read(echo) && in.Read(time) && in.Read(sealed) &&
           (!sealed || in.ReadBytes(key, kKeyBytes));
}

void Response::Write(BitStream& out) const
{
    out.Write(uint8_t(kResponse));
    out.Write(echo);
    out.Write(time);
    out.Write(sealed);
    if (sealed)
        out.WriteBytes(key, kKeyBytes);
    out.WriteBytes(proof, ProofLength());
}

bool Response::Read(BitStream& in)
{
    return in.Read(echo) && in.Read(time) && in.Read(sealed) && (!sealed || in.ReadBytes(key, kKeyBytes)) &&
           in.ReadBytes(proof, ProofLength());
}

void Accept::Write(BitStream& out) const
{
    out.Write(uint8_t(kAccept));
    out.Write(address);
}

bool Accept::Read(BitStream& in)
{
    return in.Read(address);
}

void Ping::Write(BitStream& out) const
{
    out.Write(uint8_t(kPing));
    out.Write(time);
}

bool Ping::Read(BitStream& in)
{
    return in.Read(time);
}

void Pong::Write(BitStream& out) const
{
    out.Write(uint8_t(kPong));
    out.Write(echo);
    out.Write(time);
}

bool Pong::Read(BitStream& in)
{
    return in.Read(echo) && in.Read(time);
}
} // namespace Handshake
} // namespace NetworkTransport
