#pragma once

// The message registry: numbers the declared messages, holds each class's
// handler table and the supported-message bit table (one bit per message and
// class), so that delivery to a component costs one bit test before anything
// is resolved or called.
//
// Life: CreateMessageHandler (engine initialisation, before the classes'
// initialise-class callbacks) numbers the messages; the initialise-class
// callbacks register handlers; BuildMessageTables propagates handlers from
// base classes, builds the bit table and empties the temporary forwarders.
// From then on the tables are read-only. DestroyMessageHandler frees it all
// (the GameObject class's clean-up callback, and tests).
//
// Main thread only. Errors are reported (mode 1, no object) and start-up goes
// on: a conflicting declaration yields to the first one, a handler registered
// with a wrong parameter kind is left out of the table.

#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/MessageIdentifier.h"

typedef void (*MessageHandlerFunction)(Object* receiver, int messageID, MessageData& data);
typedef bool (*CanHandleMessageCallback)(Object* receiver, int messageID, MessageData& data);

// The handler table of one class.
class MessageForwarder
{
public:
    std::vector<MessageHandlerFunction> m_Handlers;  // by message id
    std::vector<int> m_ParameterKinds;             // by message id; 0 = any
    MessageHandlerFunction m_GeneralHandler = nullptr;
    CanHandleMessageCallback m_CanHandle = nullptr;

    void HandleMessage(Object* receiver, int messageID, MessageData& data) const
    {
        MessageHandlerFunction handler = GetHandler(messageID);
        if (!handler)
            handler = m_GeneralHandler;
        if (handler)
            handler(receiver, messageID, data);
    }
    MessageHandlerFunction GetHandler(int messageID) const
    {
        return unsigned(messageID) < m_Handlers.size() ? m_Handlers[messageID] : nullptr;
    }
    int GetParameterKind(int messageID) const
    {
        return unsigned(messageID) < m_ParameterKinds.size() ? m_ParameterKinds[messageID] : 0;
    }
    // Grows both per-message arrays to at least `count` entries (new ones 0).
    void Grow(size_t count);
};

class MessageHandler
{
public:
    // The bit of (message, class); false for ids outside the table.
    bool HasMessageCallback(int classID, int messageID) const
    {
        if (unsigned(classID) >= unsigned(m_ClassCount) || unsigned(messageID) >= unsigned(m_MessageCount))
            return false;
        const unsigned bit = unsigned(messageID) * unsigned(m_ClassCount) + unsigned(classID);
        return (m_SupportedMessages[bit >> 5] >> (bit & 31)) & 1u;
    }
    // Sets or clears the bit of (message, class) once the table is built, so
    // that the message stops (or starts again) reaching that class: the 3D
    // and 2D physics switch their classes' transform messages off while they
    // write Transforms themselves. Nothing for ids outside the table.
    void SetMessageCallback(int classID, int messageID, bool supported)
    {
        if (unsigned(classID) >= unsigned(m_ClassCount) || unsigned(messageID) >= unsigned(m_MessageCount))
            return;
        const unsigned bit = unsigned(messageID) * unsigned(m_ClassCount) + unsigned(classID);
        if (supported)
            m_SupportedMessages[bit >> 5] |= 1u << (bit & 31);
        else
            m_SupportedMessages[bit >> 5] &= ~(1u << (bit & 31));
    }
    bool WillHandleMessage(Object* receiver, int classID, int messageID) const;
    // Calls the class's handler (specific, else general). The caller has tested the bit.
    void HandleMessage(Object* receiver, int classID, int messageID, MessageData& data) const
    {
        m_Forwarders[classID].HandleMessage(receiver, messageID, data);
    }

    const char* GetMessageName(int messageID) const { return m_Messages[messageID].messageName; }
    int GetMessageParameterKind(int messageID) const { return m_Messages[messageID].parameterKind; }
    MessageIdentifierFields GetMessageIdentifier(int messageID) const { return m_Messages[messageID]; }
    int GetMessageCount() const { return m_MessageCount; }
    int GetClassCount() const { return m_ClassCount; }
    // The id of a numbered name, -1 when unknown.
    int MessageNameToID(const std::string& name) const;

    // Numbering (CreateMessageHandler runs it).
    void InitializeMessageIdentifiers();
    // Table build from the collected forwarders (BuildMessageTables runs it).
    void Initialize(std::vector<MessageForwarder>& forwarders);

private:
    std::vector<uint32_t> m_SupportedMessages; // message count x class count bits
    std::vector<MessageForwarder> m_Forwarders; // by class id
    int m_ClassCount = 0;
    int m_MessageCount = 0;
    std::vector<MessageIdentifierFields> m_Messages; // by message id
    std::map<std::string, int> m_NameToID;           // byte-wise order
};

MessageHandler& GetMessageHandler();
// True once CreateMessageHandler ran and until DestroyMessageHandler.
bool HasMessageHandler();
void CreateMessageHandler();
void DestroyMessageHandler();
void RegisterMessageHandler(int classID, const MessageIdentifier& message, MessageHandlerFunction handler,
                            int parameterKind);
void RegisterAllMessagesHandler(int classID, MessageHandlerFunction handler, CanHandleMessageCallback canHandle);
void BuildMessageTables();
// Delivers to one object when its class supports the message.
void SendMessageToObject(Object* object, const MessageIdentifier& message, MessageData& data);
