/*
 * Numbers the declared messages, collects handlers per class and turns them into the tables that
 * decide whether and how a message reaches an object. Data moves one way: declarations get ids,
 * registration fills temporary forwarders indexed by those ids, and BuildMessageTables merges in
 * the base classes' handlers and hands the result to the registry. SendMessageToObject then tests
 * one bit and calls the handler. The order matters: a handler registered while its message has no
 * id is dropped, and one registered after the build has no effect until another build. The shared
 * state sits in one struct, which DestroyMessageHandler frees and resets.
 */
#include "Runtime/Core/GameObjects/MessageHandler.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Interfaces/MessagesInterface.h"

namespace
{
// Everything this file keeps for the process, as it is at process start
// (DestroyMessageHandler puts it back).
struct MessageHandlerState
{
    MessageHandler* handler = nullptr;
    // Forwarders collected while classes register, indexed by class id;
    // copied into the registry by BuildMessageTables and emptied.
    std::vector<MessageForwarder>* registeringForwarders = nullptr;
    // -1 means not worked out yet; HighestComponentClassID fills it on first use.
    int highestComponentClassID = -1;
};
MessageHandlerState s_MessageHandlerState;

// Null equals only null, so a declaration without a script type conflicts with one that names a
// type, and strcmp is not given a null.
bool SameText(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

int HighestComponentClassID()
{
    if (s_MessageHandlerState.highestComponentClassID < 0)
    {
        std::vector<int> derived;
        Object::FindAllDerivedClasses(ClassID::Component, derived, false);
        s_MessageHandlerState.highestComponentClassID = 0;
        for (int id : derived)
            s_MessageHandlerState.highestComponentClassID = std::max(s_MessageHandlerState.highestComponentClassID, id);
    }
    return s_MessageHandlerState.highestComponentClassID;
}

// Sizes the list for the highest component class at once, so registering component classes one
// after another does not move it each time. classID must not be negative. The reference holds only
// until the list grows again, so finish with it before the next call.
MessageForwarder& RegisteringForwarder(int classID)
{
    if (!s_MessageHandlerState.registeringForwarders)
        s_MessageHandlerState.registeringForwarders = new std::vector<MessageForwarder>();
    const size_t needed = size_t(std::max(classID, HighestComponentClassID())) + 1;
    if (s_MessageHandlerState.registeringForwarders->size() < needed)
        s_MessageHandlerState.registeringForwarders->resize(needed);
    return (*s_MessageHandlerState.registeringForwarders)[classID];
}
} // namespace

void MessageForwarder::Grow(size_t count)
{
    if (m_Handlers.size() < count)
        m_Handlers.resize(count, nullptr);
    if (m_ParameterKinds.size() < count)
        m_ParameterKinds.resize(count, 0);
}

// Can answer for a single receiver, which the bit table cannot: where only a general handler
// applies, its m_CanHandle callback decides, and without a callback the answer is no. A specific
// handler gives yes without asking.
bool MessageHandler::WillHandleMessage(Object* receiver, int classID, int messageID) const
{
    if (unsigned(classID) >= m_Forwarders.size() || unsigned(messageID) >= unsigned(m_MessageCount))
        return false;
    const MessageForwarder& forwarder = m_Forwarders[classID];
    if (forwarder.GetHandler(messageID))
        return true;
    if (forwarder.m_GeneralHandler && (m_Messages[messageID].options & MessageIdentifier::kSendToScripts))
    {
        MessageData empty;
        return forwarder.m_CanHandle ? forwarder.m_CanHandle(receiver, messageID, empty) : false;
    }
    return false;
}

int MessageHandler::MessageNameToID(const std::string& name) const
{
    std::map<std::string, int>::const_iterator found = m_NameToID.find(name);
    return found == m_NameToID.end() ? -1 : found->second;
}

// The first pass keeps one declaration per name; the last writes the ids back to the declarations,
// duplicates included. Ids follow the sorted names, not the declaration order, so a new message
// can shift the ids after it, and an id should not be saved beyond the run.
void MessageHandler::InitializeMessageIdentifiers()
{
    std::map<std::string, MessageIdentifier*> first;
    for (MessageIdentifier* m = MessageIdentifier::GetFirstDeclaration(); m; m = m->next)
    {
        if (m->options & MessageIdentifier::kUseNotificationManager)
            continue;
        std::pair<std::map<std::string, MessageIdentifier*>::iterator, bool> inserted =
            first.insert(std::make_pair(std::string(m->messageName), m));
        if (inserted.second)
            continue;
        const MessageIdentifier& kept = *inserted.first->second;
        if (kept.parameterKind != m->parameterKind || !SameText(kept.scriptParameterType, m->scriptParameterType))
        {
            ErrorString(std::string("There are conflicting definitions of the message: ") + m->messageName +
                        ". The parameter of one message has to be the same across all definitions of that message.");
        }
        if (kept.options != m->options)
            ErrorString(std::string("There are conflicting options of the message: ") + m->messageName);
    }

    m_Messages.clear();
    m_NameToID.clear();
    m_Messages.resize(first.size());
    int id = 0;
    for (const auto& entry : first)
    {
        const MessageIdentifier& m = *entry.second;
        m_Messages[id] = MessageIdentifierFields {m.messageName, m.scriptParameterType, id, m.parameterKind, m.options};
        m_NameToID[entry.first] = id;
        ++id;
    }
    m_MessageCount = id;
    // A declaration skipped above gets -1 here, unless a numbered one shares its name.
    for (MessageIdentifier* m = MessageIdentifier::GetFirstDeclaration(); m; m = m->next)
        m->messageID = MessageNameToID(m->messageName);
}

// Needs the messages numbered first, since m_MessageCount sizes the bit table. The forwarders are
// copied and replace the earlier ones, so a second build holds only what was registered since the
// first.
void MessageHandler::Initialize(std::vector<MessageForwarder>& forwarders)
{
    m_Forwarders = forwarders;
    m_ClassCount = int(m_Forwarders.size());
    const size_t bits = size_t(m_MessageCount) * size_t(m_ClassCount);
    // Rounds up to whole 32-bit words: 40 bits give (40 + 31) / 32 = 2.
    m_SupportedMessages.assign((bits + 31) / 32, 0u);
    for (int c = 0; c < m_ClassCount; ++c)
    {
        MessageForwarder& forwarder = m_Forwarders[c];
        for (int m = 0; m < m_MessageCount; ++m)
        {
            const bool specific = forwarder.GetHandler(m) != nullptr;
            bool supports = specific ||
                            (forwarder.m_GeneralHandler && (m_Messages[m].options & MessageIdentifier::kSendToScripts));
            // Kind 0 accepts any parameter. A general handler counts as 0 because it serves
            // messages of differing kinds, so only a specific handler can fail the check below.
            const int handlerKind = specific ? forwarder.GetParameterKind(m) : 0;
            if (supports && handlerKind != 0 && handlerKind != m_Messages[m].parameterKind)
            {
                ErrorString(Format("The message: %s in the class with classID: %d uses a parameter type that is "
                                   "different from the message's parameter type: %d != %d.",
                                   m_Messages[m].messageName, c, handlerKind, m_Messages[m].parameterKind));
                supports = false;
            }
            // Must match the formula in HasMessageCallback and SetMessageCallback. With 300
            // classes, message 2 and class 5 give 2 * 300 + 5 = 605, which is word 18, bit 29.
            const unsigned bit = unsigned(m) * unsigned(m_ClassCount) + unsigned(c);
            if (supports)
                m_SupportedMessages[bit >> 5] |= 1u << (bit & 31);
        }
    }
}

MessageHandler& GetMessageHandler()
{
    if (!s_MessageHandlerState.handler)
        CreateMessageHandler();
    return *s_MessageHandlerState.handler;
}

bool HasMessageHandler()
{
    return s_MessageHandlerState.handler != nullptr;
}

namespace
{
// The back-reference lists (users of clips and controllers) reach their
// owners' handlers through this while a message handler exists.
class MessageLayerOwner : public MessagesInterface
{
public:
    void SendMessageWithoutArgument(Object& receiver, const MessageIdentifier& message) override
    {
        MessageData data;
        SendMessageToObject(&receiver, message, data);
    }
};
MessageLayerOwner s_MessageLayerOwner;
} // namespace

void CreateMessageHandler()
{
    // Starts from nothing: handlers collected earlier are lost, and classes have to register again
    // after this call.
    DestroyMessageHandler();
    SetMessagesInterface(&s_MessageLayerOwner);
    s_MessageHandlerState.handler = new MessageHandler();
    s_MessageHandlerState.registeringForwarders = new std::vector<MessageForwarder>();
    s_MessageHandlerState.handler->InitializeMessageIdentifiers();
}

void DestroyMessageHandler()
{
    // Withdraws the interface only while it is still this one, so one installed by another owner
    // stays in place.
    if (&GetMessagesInterface() == &s_MessageLayerOwner)
        SetMessagesInterface(nullptr);
    delete s_MessageHandlerState.handler;
    delete s_MessageHandlerState.registeringForwarders;
    s_MessageHandlerState = MessageHandlerState();
}

// Registering the same class and message twice keeps the last handler. An id of -1, as before
// numbering, makes the call do nothing.
void RegisterMessageHandler(int classID, const MessageIdentifier& message, MessageHandlerFunction handler,
                            int parameterKind)
{
    if (classID < 0 || classID > kMaxClassID || message.messageID < 0)
        return;
    MessageForwarder& forwarder = RegisteringForwarder(classID);
    forwarder.Grow(size_t(message.messageID) + 1);
    forwarder.m_Handlers[message.messageID] = handler;
    forwarder.m_ParameterKinds[message.messageID] = parameterKind;
}

// The handler serves the class's kSendToScripts messages that have no specific handler.
void RegisterAllMessagesHandler(int classID, MessageHandlerFunction handler, CanHandleMessageCallback canHandle)
{
    if (classID < 0 || classID > kMaxClassID)
        return;
    MessageForwarder& forwarder = RegisteringForwarder(classID);
    forwarder.m_GeneralHandler = handler;
    forwarder.m_CanHandle = canHandle;
}

void BuildMessageTables()
{
    // Fetched before the forwarder list is touched: if the handler has to be created here, the
    // list is replaced, and an earlier reference to it would dangle.
    MessageHandler& registry = GetMessageHandler();
    std::vector<int> registered;
    Object::GetAllRegisteredClassIDs(registered);
    int highest = 0;
    for (int id : registered)
        highest = std::max(highest, id);
    if (!s_MessageHandlerState.registeringForwarders)
        s_MessageHandlerState.registeringForwarders = new std::vector<MessageForwarder>();
    std::vector<MessageForwarder>& forwarders = *s_MessageHandlerState.registeringForwarders;
    if (forwarders.size() < size_t(highest) + 1)
        forwarders.resize(size_t(highest) + 1);

    // Nearer bases win over farther ones, and a class's own handlers over all.
    for (int id : registered)
    {
        MessageForwarder& derived = forwarders[id];
        const ClassInfo* info = Object::ClassIDToClassInfo(id);
        // The walk stops at class id 0, so handlers registered there are not inherited. The order
        // of the registered ids does not matter: a base merged earlier has only gained handlers
        // from its own bases, which are farther away still.
        for (const ClassInfo* base = info ? info->base : nullptr; base && base->classID != 0; base = base->base)
        {
            if (size_t(base->classID) >= forwarders.size())
                continue;
            const MessageForwarder& source = forwarders[base->classID];
            derived.Grow(std::max(derived.m_Handlers.size(), source.m_Handlers.size()));
            for (size_t m = 0; m < source.m_Handlers.size(); ++m)
            {
                if (derived.m_Handlers[m] == nullptr && source.m_Handlers[m] != nullptr)
                {
                    derived.m_Handlers[m] = source.m_Handlers[m];
                    derived.m_ParameterKinds[m] = source.m_ParameterKinds[m];
                }
            }
            // Handler and callback are taken as a pair, since m_CanHandle answers for that
            // handler. An inherited specific handler still goes before the class's own general
            // one, because MessageForwarder::HandleMessage tries the specific one first.
            if (!derived.m_GeneralHandler && source.m_GeneralHandler)
            {
                derived.m_GeneralHandler = source.m_GeneralHandler;
                derived.m_CanHandle = source.m_CanHandle;
            }
        }
    }
    registry.Initialize(forwarders);
    forwarders.clear();
}

// A null object, a missing registry or an unnumbered message ends quietly; id -1 fails the range
// test in HasMessageCallback. data goes by reference, so whatever a handler writes into it is
// visible to the sender.
void SendMessageToObject(Object* object, const MessageIdentifier& message, MessageData& data)
{
    if (!object || !s_MessageHandlerState.handler)
        return;
    const int classID = object->GetCachedClassID();
    if (s_MessageHandlerState.handler->HasMessageCallback(classID, message.messageID))
        s_MessageHandlerState.handler->HandleMessage(object, classID, message.messageID, data);
}

// This file's process-wide state goes back to its start through the one reset
// path (ResetEngineStateForTests, StartupCallbacks.h). The objects destroyed
// by the object registry's reset and the classes' clean-up callbacks may
// still look messages up, so the handler goes after them, in the object
// registry's band.
namespace
{
const bool s_MessageHandlerStateResetRegistered = RegisterStateReset(DestroyMessageHandler, kStateResetObjects + 7);
} // namespace
