// Event targets and their handler chains.
#include "platform/events/events_internal.h"

#include <algorithm>
#include <unordered_set>

namespace {

// Delivers events to installed handlers. A send first collects the handlers that accept the event,
// from the target up through its parents, into a chain, then runs the chain until a link handles
// the event; a handler may also run the rest itself through CallNextEventHandler. The chain is a
// snapshot that shares ownership of the handler records, so handlers can be installed or removed
// while it runs. Handles given to callers are looked up in a set of live records before use.
struct HandlerRec {
    OpaqueEventTargetRef* target = nullptr;
    EventHandlerUPP proc = nullptr;
    void* userData = nullptr;
    std::vector<EventTypeSpec> types;
    bool removed = false;

    bool Accepts(EventRef e) const
    {
        UInt32 c = GetEventClass(e), k = GetEventKind(e);
        return std::any_of(types.begin(), types.end(),
            [&](const EventTypeSpec& t) { return t.eventClass == c && t.eventKind == k; });
    }
};

// A link of a dispatch chain: a handler, or the standard handling at the end.
struct Link {
    // Shared, so a handler that removes itself while it runs does not free its own record under
    // the dispatch.
    std::shared_ptr<HandlerRec> handler;
    // Null for a handler link; Run tells the two kinds of link apart by this.
    qb::events::StandardHandler standard = nullptr;
    void* standardData = nullptr;
};

// Holds the records now installed. RecOf looks a handle up here by address before anything reads
// through it, so a handle whose handler is gone is not dereferenced.
std::unordered_set<HandlerRec*> gLiveHandlers;

} // namespace

struct OpaqueEventTargetRef {
    OpaqueEventTargetRef* parent = nullptr;
    void* object = nullptr;
    bool userFocus = false;
    std::vector<std::shared_ptr<HandlerRec>> handlers; // most recently installed first
};

struct OpaqueEventHandlerRef { }; // EventHandlerRef points at a HandlerRec

// Lives on the stack of Run for the length of one handler call, so a handler must not keep it.
// `next` is the index after the running link: the first handler of a chain gets 1.
struct OpaqueEventHandlerCallRef {
    const std::vector<Link>* chain = nullptr;
    size_t next = 0;
    bool nextCalled = false;
};

namespace {

OpaqueEventTargetRef gApplicationTarget;
OpaqueEventTargetRef gUserFocusTarget { nullptr, nullptr, true, {} };

HandlerRec* RecOf(EventHandlerRef ref)
{
    auto* rec = reinterpret_cast<HandlerRec*>(ref);
    return gLiveHandlers.count(rec) ? rec : nullptr;
}

// Order decides who sees the event first. If a window's target had A and then B installed, and its
// parent has C, the chain is B, A, C.
void AppendTarget(std::vector<Link>& chain, EventTargetRef target, EventRef e)
{
    for (EventTargetRef t = target; t; t = t->parent) {
        for (auto& h : t->handlers)
            if (!h->removed && h->Accepts(e))
                chain.push_back(Link { h });
        if (t->userFocus) {
            // The focus target forwards to the focus window (and on to the application).
            void* w = qb::events::Services().focusWindow ? qb::events::Services().focusWindow() : nullptr;
            // With no focus window this resolves to the application target. The return that
            // follows keeps the focus target's own parent out of the chain.
            AppendTarget(chain, qb::events::TargetOfWindow(w), e);
            return;
        }
    }
}

// Starts at `from` so that CallNextEventHandler can run just the tail. Any status except
// eventNotHandledErr stops the chain, errors included; an empty chain gives eventNotHandledErr.
OSStatus Run(const std::vector<Link>& chain, size_t from, EventRef e)
{
    for (size_t i = from; i < chain.size(); ++i) {
        const Link& link = chain[i];
        OSStatus status;
        OpaqueEventHandlerCallRef call { &chain, i + 1, false };
        try {
            if (link.standard) {
                status = link.standard(e, link.standardData);
            } else {
                // An earlier link may have removed this handler after the chain was collected.
                if (link.handler->removed)
                    continue;
                status = link.handler->proc(&call, e, link.handler->userData);
            }
        } catch (...) {
            // An exception does not reach the sender; it becomes a status that stops the chain
            // here.
            status = eventInternalErr;
        }
        // A handler that called the rest of the chain itself has decided for all of it.
        if (status != eventNotHandledErr || call.nextCalled)
            return status;
    }
    return eventNotHandledErr;
}

void RemoveRec(HandlerRec* rec)
{
    // Marked first, because a running chain may still hold the record and must skip it. The erase
    // from the target's list comes last, since it can drop the final owner and free `rec`.
    rec->removed = true;
    gLiveHandlers.erase(rec);
    auto& hs = rec->target->handlers;
    hs.erase(std::remove_if(hs.begin(), hs.end(), [rec](auto& p) { return p.get() == rec; }), hs.end());
}

} // namespace

EventTargetRef GetApplicationEventTarget() { return &gApplicationTarget; }
EventTargetRef GetUserFocusEventTarget() { return &gUserFocusTarget; }

OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, ItemCount numTypes,
    const EventTypeSpec* list, void* userData, EventHandlerRef* outRef)
{
    if (!target || !handler || (numTypes && !list))
        return paramErr;
    auto rec = std::make_shared<HandlerRec>();
    rec->target = target;
    rec->proc = handler;
    rec->userData = userData;
    // An empty type list is allowed: the handler then accepts nothing until AddEventTypesToHandler
    // gives it types.
    rec->types.assign(list, list + numTypes);
    target->handlers.insert(target->handlers.begin(), rec);
    gLiveHandlers.insert(rec.get());
    // The handle owns nothing; the target's list keeps the record alive.
    if (outRef)
        *outRef = reinterpret_cast<EventHandlerRef>(rec.get());
    return noErr;
}

OSStatus RemoveEventHandler(EventHandlerRef ref)
{
    HandlerRec* rec = RecOf(ref);
    if (!rec)
        return paramErr;
    RemoveRec(rec);
    return noErr;
}

OSStatus AddEventTypesToHandler(EventHandlerRef ref, ItemCount numTypes, const EventTypeSpec* list)
{
    HandlerRec* rec = RecOf(ref);
    if (!rec || (numTypes && !list))
        return paramErr;
    // Duplicates are kept but harmless: a handler joins a chain once however many entries match,
    // and RemoveEventTypesFromHandler drops every matching entry.
    rec->types.insert(rec->types.end(), list, list + numTypes);
    return noErr;
}

OSStatus RemoveEventTypesFromHandler(EventHandlerRef ref, ItemCount numTypes, const EventTypeSpec* list)
{
    HandlerRec* rec = RecOf(ref);
    if (!rec || (numTypes && !list))
        return paramErr;
    for (ItemCount i = 0; i < numTypes; ++i)
        rec->types.erase(std::remove_if(rec->types.begin(), rec->types.end(),
                             [&](const EventTypeSpec& t) {
                                 return t.eventClass == list[i].eventClass
                                     && t.eventKind == list[i].eventKind;
                             }),
            rec->types.end());
    return noErr;
}

// Returns the result of the remaining links to the calling handler, which can then act after them.
OSStatus CallNextEventHandler(EventHandlerCallRef callRef, EventRef event)
{
    if (!callRef || !callRef->chain || !event)
        return paramErr;
    if (callRef->nextCalled)
        return eventNotHandledErr; // the rest of the chain runs once
    callRef->nextCalled = true;
    return Run(*callRef->chain, callRef->next, event);
}

OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target)
{
    return qb::events::SendEventWithStandard(event, target, nullptr, nullptr);
}

namespace qb::events {

OSStatus SendEventWithStandard(EventRef event, EventTargetRef target, StandardHandler standard, void* data)
{
    if (!event || !target)
        return paramErr;
    std::vector<Link> chain;
    AppendTarget(chain, target, event);
    if (standard)
        chain.push_back(Link { nullptr, standard, data });
    return Run(chain, 0, event);
}

EventTargetRef NewEventTarget(EventTargetRef parent, void* object)
{
    auto* t = new OpaqueEventTargetRef;
    t->parent = parent;
    t->object = object;
    return t;
}

void DisposeEventTarget(EventTargetRef target)
{
    if (!target || target == &gApplicationTarget || target == &gUserFocusTarget)
        return;
    // Goes through RemoveRec rather than leaving the records to the destructor, so that handles
    // stop resolving and a running chain skips these handlers. Each call shortens the list, which
    // ends the loop.
    while (!target->handlers.empty())
        RemoveRec(target->handlers.front().get());
    delete target;
}

void SetEventTargetParent(EventTargetRef target, EventTargetRef parent)
{
    // A target that was its own parent would keep AppendTarget walking without end.
    if (target && target != parent)
        target->parent = parent;
}

void* EventTargetObject(EventTargetRef target) { return target ? target->object : nullptr; }

// Falls back to the application target for a null window, an unregistered service or a window
// without a target, so the result is not null.
EventTargetRef TargetOfWindow(void* window)
{
    if (window && Services().targetOf)
        if (EventTargetRef t = Services().targetOf(window))
            return t;
    return &gApplicationTarget;
}

} // namespace qb::events
