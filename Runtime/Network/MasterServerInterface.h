#pragma once
// The client of the master server (manager slot 14): a running game server
// registers its host row under a game type through the game's own peer (so
// the master server sees the game's address and port) and keeps it up to
// date; players query the host list of a game type through a peer of this
// object's own, started on demand and shut down when idle. Results reach
// scripts as "OnFailedToConnectToMasterServer", "OnDisconnectedFromMasterServer"
// and "OnMasterServerEvent". Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PlatformLayers/NetworkTransport/Peer.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Network/MasterServerMessages.h"

class MasterServerInterface : public GlobalGameManager
{
public:
    static const int kClassID = 155;
    static const uint16_t kMasterServerPort = 23466;

    MasterServerInterface(MemoryLabel label, ObjectCreationMode creationMode);
    ~MasterServerInterface() override;
    int GetClassID() const override { return kClassID; }

    void NetworkUpdate() override;
    void NetworkOnApplicationQuit() override { ResetOnQuit(); }
    void ResetOnQuit();

    // ---- the scripting API -------------------------------------------------------
    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void QueryHostList(const std::string& gameType);
    std::vector<HostData> PollHostList() const { return m_HostList; }
    void ClearHostList() { m_HostList.clear(); }
    void UnregisterHost();
    std::string GetIPAddress() const { return m_Address.ToString(false); }
    void SetIPAddress(const std::string& text);
    uint16_t GetPort() const { return m_Address.port; }
    void SetPort(uint16_t port) { m_Address.port = port; }
    int GetUpdateRate() const { return m_UpdateRate; }
    void SetUpdateRate(int seconds) { m_UpdateRate = seconds; }
    bool GetDedicatedServer() const { return m_DedicatedServer; }
    void SetDedicatedServer(bool value) { m_DedicatedServer = value; }

    // ---- for the network manager -------------------------------------------------
    // Every packet of the game's peer from the master server address, and
    // every packet of the own peer.
    void ProcessPacket(const NetworkTransport::Packet& packet);
    const NetworkTransport::SystemAddress& GetMasterServerAddress() const { return m_Address; }
    void StopQueryPeer();
    int32_t GetRowIdentifier() const { return m_RowIdentifier; }
    bool IsRegistered() const { return m_Registered; }

    // The system clock in seconds (tests move their own).
    typedef int64_t (*Clock)();
    static void SetClock(Clock clock);

private:
    bool ResolveAddress();
    void ConnectQueryPeer();
    bool EnsureRegistrationConnection();
    bool UpdateHostRow();
    void SendHostUpdate();
    void SendRowUpdate(std::optional<uint32_t> rowID);
    bool SendToMaster(NetworkTransport::Peer& peer, const NetworkTransport::BitStream& stream);
    std::vector<ColumnUpdate> WantedHostRow() const;
    bool GamePeerConnectedToMaster() const;

    std::unique_ptr<NetworkTransport::Peer> m_Peer;
    bool m_QueryClientAttached = false;
    bool m_RegistrationClientAttached = false;
    bool m_RegistrationPending = false;
    bool m_QueryPending = false;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    std::vector<HostData> m_HostList;
    int32_t m_RowIdentifier = -1;
    bool m_Registered = false;
    int64_t m_LastUpdateTime = 0;
    NetworkTransport::SystemAddress m_Address;
    int m_UpdateRate = 10;
    std::vector<ColumnUpdate> m_HostRow;
    bool m_DedicatedServer = false;
    int64_t m_LastQueryTime = 0;
};

MasterServerInterface* GetMasterServerInterfacePtr();
void RegisterMasterServerInterfaceClass();
