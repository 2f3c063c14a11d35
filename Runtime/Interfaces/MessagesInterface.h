#pragma once
// Owner: the message layer, which delivers messages to the handlers of an
// object's class. Null: no message layer, so a message sent to an object
// reaches nobody. The back-reference lists send through it. Main thread only.

class Object;
struct MessageIdentifier;

class MessagesInterface
{
public:
    virtual ~MessagesInterface() = default;
    // Delivers one message with an empty argument to the object.
    virtual void SendMessageWithoutArgument(Object& /*receiver*/, const MessageIdentifier& /*message*/) {}
};

MessagesInterface& GetMessagesInterface();
void SetMessagesInterface(MessagesInterface* owner);
