// Object resolution (see aeobjects.h for what the library does itself and what it leaves to
// accessors).
#include "platform/appleevents/aeobjects.h"

#include <random>
#include <vector>

#include "platform/appleevents/aestore.h"
#include "platform/base/byteio.h"

using qb::ByteReader;
using qb::ByteWriter;

using namespace qb::ae::detail;

namespace {

// Turns nested object specifiers into tokens by calling the accessors and callbacks that the
// application has installed. AEResolve enters ResolveSpec, which recurses to the innermost
// container first and then works outwards, each level's token being the container for the next.
// Depending on the key form, a level goes straight to an accessor, runs a test over the elements,
// picks from an earlier test's matches or resolves the two ends of a range. The accessor table and
// callbacks are process-wide state and must be installed before a resolution needs them. Each
// token carries a note of whether it is owned or borrowed, and that decides who disposes it.
struct AccessorEntry {
    DescType desiredClass;
    DescType containerType;
    OSLAccessorUPP accessor;
    SRefCon refcon;
    bool system;
};

// A null member means that the callback is not installed. AESetObjectCallbacks fills this struct
// by position, so the order of the members must match the list there.
struct Callbacks {
    OSLCompareUPP compare = nullptr;
    OSLCountUPP count = nullptr;
    OSLDisposeTokenUPP disposeToken = nullptr;
    OSLGetMarkTokenUPP getMarkToken = nullptr;
    OSLMarkUPP mark = nullptr;
    OSLAdjustMarksUPP adjustMarks = nullptr;
    OSLGetErrDescUPP getErrDesc = nullptr;
};

struct ObjectState {
    std::vector<AccessorEntry> accessors;
    Callbacks callbacks;
    // The seed is fixed, so the picks made for kAEAny follow the same sequence in each run.
    // ResetObjectState does not rewind it.
    std::minstd_rand random { 0x51B0u };
};

// Built on first use, so accessors can be installed at any time without an earlier set-up call.
ObjectState& O()
{
    static ObjectState state;
    return state;
}

// Deeper specifiers than this are refused (they can only come from malformed data).
constexpr int kMaxDepth = 200;

// The returned pointer is good only until the table changes, since installing or removing an
// accessor can move the entries.
const AccessorEntry* FindAccessor(DescType desiredClass, DescType containerType)
{
    // The two arrays are read in pairs, from the closest match to the loosest: both exact, any
    // class in this container type, this class in any container, then both wild.
    const DescType classes[] = { desiredClass, typeWildCard, desiredClass, typeWildCard };
    const DescType containers[] = { containerType, containerType, typeWildCard, typeWildCard };
    // The application's entries are tried with all four patterns before any system entry, so an
    // application wildcard beats an exact system match.
    for (bool system : { false, true })
        for (int i = 0; i < 4; ++i)
            for (const AccessorEntry& e : O().accessors)
                if (e.system == system && e.desiredClass == classes[i] && e.containerType == containers[i])
                    return &e;
    return nullptr;
}

// A token met during resolution, with what the library knows about it.
struct Resolved {
    AEDesc token;
    // Handed to accessors and callbacks as the class of the container; it stays typeNull for the
    // root.
    DescType objectClass = typeNull;
    bool owned = true; // false: borrowed from the caller ("exmn", "ccnt"), never disposed here
    bool fromTest = false; // the result of a whose-test: a list of tokens, or a mark token
    bool nested = false; // a whose-test over a list of containers: a list of such lists
    // The token is the application's mark token and stands for all the matches, so it can't be
    // counted as a list.
    bool marked = false;
    // How many objects were marked. Later indexes are checked against this number.
    long markCount = 0;
};

// A borrowed token is only forgotten, because its real holder will dispose it. Null tokens are
// kept away from AEDisposeToken, which would pass them to the application's dispose callback.
void Release(Resolved& r)
{
    if (r.owned && r.token.descriptorType != typeNull)
        AEDisposeToken(&r.token);
    else
        AEInitializeDesc(&r.token);
}

// Passed down through one resolution. A level that needs another examined object or container
// works on a copy, so the outer values come back by themselves; errorStored must then be copied
// back by hand. The pointers refer to objects on the callers' stacks.
struct Context {
    short flags = 0;
    const Resolved* examined = nullptr; // "exmn" while a whose-test runs
    const Resolved* container = nullptr; // "ccnt" while range boundaries resolve
    // Counted by both ResolveSpec and EvalTest, so a chain that alternates specifiers and tests
    // still meets one common limit.
    int depth = 0;
    bool errorStored = false;
};

// Declared ahead because the two recurse into each other: a specifier may hold a test, and an
// operand of that test may be a specifier.
OSErr ResolveSpec(const AEDesc* spec, Context& ctx, Resolved& out);
OSErr EvalTest(const AEDesc* test, const Resolved& element, Context& ctx, bool& hit);

// The value is narrowed to 32 bits, and the size given below must match the four bytes written.
OSErr LongDesc(long v, AEDesc* out)
{
    std::vector<uint8_t> bytes;
    ByteWriter(bytes).s32(int32_t(v));
    return AECreateDesc(typeSInt32, bytes.data(), 4, out);
}

OSErr GetCode(const AEDesc* rec, AEKeyword key, DescType type, DescType* code)
{
    Size size = 0;
    uint8_t bytes[4] = {};
    OSErr err = AEGetKeyPtr(rec, key, type, nullptr, bytes, 4, &size);
    if (err != noErr)
        return err;
    // The size is compared as well, so shorter or longer data is refused instead of being read as
    // a code. *code is left alone on failure.
    if (size != 4)
        return errAECorruptData;
    *code = ByteReader(bytes, 4).u32();
    return noErr;
}

void StoreErrorDesc(const AEDesc* spec, Context& ctx)
{
    // Errors travel outwards, so the first call comes from the innermost specifier that failed. If
    // paragraph 2 can't be found in "word 9 of paragraph 2", the paragraph's specifier is kept and
    // the word's is ignored.
    if (ctx.errorStored)
        return;
    ctx.errorStored = true;
    OSLGetErrDescUPP cb = O().callbacks.getErrDesc;
    if (!cb)
        return;
    AEDesc* target = nullptr;
    if (Guarded([&] { return cb(&target); }) != noErr || !target)
        return;
    // The callback lends a descriptor that belongs to the application. Its old content goes first,
    // so a copy left by an earlier failure is not leaked; the descriptor must therefore be
    // initialized.
    AEDisposeDesc(target);
    AEDuplicateDesc(spec, target);
}

OSErr CallAccessor(
    DescType want, const Resolved& container, DescType form, const AEDesc* keyData, AEDesc* result)
{
    AEInitializeDesc(result);
    if (const AccessorEntry* e = FindAccessor(want, container.token.descriptorType)) {
        // Copied because the accessor may install or remove accessors while it runs, which would
        // leave the pointer into the table dangling.
        AccessorEntry entry = *e;
        OSErr err = Guarded([&] {
            return entry.accessor(
                want, &container.token, container.objectClass, form, keyData, result, entry.refcon);
        });
        // Whatever a failed accessor left in the result is forgotten, not disposed, so callers can
        // rely on a null token after an error.
        if (err != noErr)
            AEInitializeDesc(result);
        return err;
    }
    if (container.token.descriptorType != typeAEList)
        return errAEAccessorNotFound;

    // No accessor takes a list of containers: ask for the element of each.
    long count = 0;
    OSErr err = AECountItems(&container.token, &count);
    AEDesc list;
    if (err == noErr)
        err = AECreateList(nullptr, 0, false, &list);
    if (err != noErr)
        return err;
    // The recursive call lets lists inside lists be opened in the same way, until an accessor
    // takes the item. The results keep the order and nesting of the containers; an empty list
    // gives an empty list.
    for (long i = 1; i <= count && err == noErr; ++i) {
        Resolved item;
        item.objectClass = container.objectClass;
        item.owned = false;
        err = AEGetNthDesc(&container.token, i, typeWildCard, nullptr, &item.token);
        if (err != noErr)
            break;
        AEDesc sub;
        err = CallAccessor(want, item, form, keyData, &sub);
        // Only this copy of the descriptor is freed. The container list still holds the token, so
        // the dispose callback must not see it here.
        AEDisposeDesc(&item.token);
        if (err == noErr) {
            // Once the list holds the token, only the local copy is freed. If adding it fails
            // nobody else holds it, so it has to be disposed as a token.
            err = AEPutDesc(&list, 0, &sub);
            if (err == noErr)
                AEDisposeDesc(&sub);
            else
                AEDisposeToken(&sub);
        }
    }
    if (err != noErr) {
        // Disposes the tokens gathered so far along with the list.
        AEDisposeToken(&list);
        return err;
    }
    *result = list;
    return noErr;
}

// Whether a specifier's innermost container is the object being examined.
bool RootedAtExamined(const AEDesc* spec)
{
    // Works on a copy and replaces it with its own container at each step. For "size of word 1 of
    // the examined object" it goes from the property to the word to typeObjectBeingExamined, and
    // the answer is true. A chain that ends in a null descriptor gives false.
    AEDesc cur;
    if (AEDuplicateDesc(spec, &cur) != noErr)
        return false;
    bool rooted = false;
    for (int depth = 0; depth < kMaxDepth && cur.descriptorType == typeObjectSpecifier; ++depth) {
        AEDesc from;
        if (AEGetKeyDesc(&cur, keyAEContainer, typeWildCard, &from) != noErr)
            break;
        // The container was fetched as a descriptor of its own, so the outer one can be freed
        // before moving on.
        AEDisposeDesc(&cur);
        cur = from;
    }
    rooted = cur.descriptorType == typeObjectBeingExamined;
    AEDisposeDesc(&cur);
    return rooted;
}

// An operand of a comparison: the examined object, a specifier that starts from it (resolved
// here), or any other descriptor as it stands (the compare callback resolves absolute specifiers).
OSErr PrepareOperand(const AEDesc* operand, const Resolved& element, Context& ctx, Resolved& out)
{
    // The element's token is lent, not copied, as the caller goes on using it after the
    // comparison.
    if (operand->descriptorType == typeObjectBeingExamined) {
        out.token = element.token;
        out.objectClass = element.objectClass;
        out.owned = false;
        return noErr;
    }
    if (operand->descriptorType == typeObjectSpecifier && RootedAtExamined(operand)) {
        // The copy limits the new examined object to this operand; a surrounding test keeps its
        // own. The depth count is copied too, so nesting stays limited.
        Context sub = ctx;
        sub.examined = &element;
        OSErr err = ResolveSpec(operand, sub, out);
        // Carried back so that the outer levels don't replace the error specifier already stored.
        ctx.errorStored = sub.errorStored;
        return err;
    }
    // Shares its data with the operand, which EvalComparison disposes. Marking it as owned would
    // free the same data twice.
    out.token = *operand;
    out.owned = false;
    return noErr;
}

OSErr EvalComparison(const AEDesc* test, const Resolved& element, Context& ctx, bool& hit)
{
    DescType op = 0;
    AEDesc obj1, obj2;
    if (GetCode(test, keyAECompOperator, typeEnumerated, &op) != noErr)
        return errAEBadTestKey;
    // Both operands are required. When the second is missing the first is freed, and the answer is
    // errAEBadTestKey whatever the cause.
    OSErr err = AEGetKeyDesc(test, keyAEObject1, typeWildCard, &obj1);
    if (err == noErr) {
        err = AEGetKeyDesc(test, keyAEObject2, typeWildCard, &obj2);
        if (err != noErr)
            AEDisposeDesc(&obj1);
    }
    if (err != noErr)
        return errAEBadTestKey;
    OSLCompareUPP compare = O().callbacks.compare;
    Resolved o1, o2;
    // Set before anything can fail, since both operands are released below even if the second was
    // never prepared.
    o1.owned = o2.owned = false;
    // Without a compare callback no comparison can be decided, and the test ends with
    // errAEEventNotHandled.
    err = compare ? PrepareOperand(&obj1, element, ctx, o1) : OSErr(errAEEventNotHandled);
    if (err == noErr)
        err = PrepareOperand(&obj2, element, ctx, o2);
    if (err == noErr) {
        Boolean result = false;
        err = Guarded([&] { return compare(op, &o1.token, &o2.token, &result); });
        hit = result;
    }
    // Operands come before the descriptors they may share data with: releasing a borrowed one just
    // clears it, and the data is then freed once through obj1 and obj2.
    Release(o1);
    Release(o2);
    AEDisposeDesc(&obj1);
    AEDisposeDesc(&obj2);
    return err;
}

OSErr EvalLogical(const AEDesc* test, const Resolved& element, Context& ctx, bool& hit)
{
    DescType op = 0;
    AEDesc terms;
    if (GetCode(test, keyAELogicalOperator, typeEnumerated, &op) != noErr)
        return errAEBadTestKey;
    if (AEGetKeyDesc(test, keyAELogicalTerms, typeAEList, &terms) != noErr)
        return errAEBadTestKey;
    long count = 0;
    OSErr err = AECountItems(&terms, &count);
    if (err == noErr && op != kAEAND && op != kAEOR && op != kAENOT)
        err = errAENoSuchLogical;
    // NOT takes exactly one term, AND and OR at least one.
    if (err == noErr && (op == kAENOT ? count != 1 : count < 1))
        err = errAEWrongNumberArgs;
    // AND stops at the first false term, OR at the first true one.
    hit = op == kAEAND;
    // The starting value is the answer when no term decides: true for AND, false for OR. For AND
    // over true, false, true the second term sets false and ends the loop, so the third is not
    // evaluated and can't raise an error.
    for (long i = 1; i <= count && err == noErr; ++i) {
        AEDesc term;
        err = AEGetNthDesc(&terms, i, typeWildCard, nullptr, &term);
        if (err != noErr)
            break;
        bool termHit = false;
        err = EvalTest(&term, element, ctx, termHit);
        AEDisposeDesc(&term);
        if (err != noErr)
            break;
        if (op == kAENOT) {
            hit = !termHit;
        } else if (op == kAEAND && !termHit) {
            hit = false;
            break;
        } else if (op == kAEOR && termHit) {
            hit = true;
            break;
        }
    }
    AEDisposeDesc(&terms);
    return err;
}

OSErr EvalTest(const AEDesc* test, const Resolved& element, Context& ctx, bool& hit)
{
    hit = false;
    // Every way out must undo this increment, or sibling terms would use up the limit without
    // being nested.
    if (++ctx.depth > kMaxDepth) {
        --ctx.depth;
        return errAECorruptData;
    }
    // Stays as the answer for a test that is not a record, or is a record of some other type than
    // a comparison or a logical term.
    OSErr err = errAEBadTestKey;
    if (AECheckIsRecord(test)) {
        if (test->descriptorType == typeCompDescriptor)
            err = EvalComparison(test, element, ctx, hit);
        else if (test->descriptorType == typeLogicalDescriptor)
            err = EvalLogical(test, element, ctx, hit);
    }
    --ctx.depth;
    return err;
}

// Every element of `want` in one container that passes the test, as a list of tokens or marked.
OSErr WhoseInContainer(
    DescType want, const Resolved& container, const AEDesc* test, Context& ctx, Resolved& out, long& matches)
{
    // A copy, so that the count and mark calls of this loop come from one set even if a callback
    // installs others meanwhile.
    const Callbacks cb = O().callbacks;
    bool marking = ctx.flags & kAEIDoMarking;
    // Checked before any token is made. Marking needs two more callbacks; the one that adjusts
    // marks is asked for only when an index is applied later.
    if (!cb.count || (marking && (!cb.getMarkToken || !cb.mark)))
        return errAEEventNotHandled;
    long count = 0;
    OSErr err = Guarded([&] { return cb.count(want, container.objectClass, &container.token, &count); });
    if (err != noErr)
        return err;
    if (count < 0)
        return errAENegativeCount;

    // Collects the matches: the application's own mark token when marking, otherwise a list that
    // grows by one token for each match.
    AEDesc gathered;
    err = marking
        ? Guarded([&] { return cb.getMarkToken(&container.token, container.objectClass, &gathered); })
        : AECreateList(nullptr, 0, false, &gathered);
    if (err != noErr)
        return err;
    matches = 0;
    // Elements are fetched one at a time by position from 1 to count, so each needs an accessor
    // for formAbsolutePosition. The first error ends the whole test.
    for (long i = 1; i <= count && err == noErr; ++i) {
        AEDesc index;
        err = LongDesc(i, &index);
        if (err != noErr)
            break;
        Resolved element;
        element.objectClass = want;
        err = CallAccessor(want, container, formAbsolutePosition, &index, &element.token);
        AEDisposeDesc(&index);
        if (err != noErr)
            break;
        bool hit = false;
        err = EvalTest(test, element, ctx, hit);
        if (err == noErr && hit) {
            ++matches;
            if (marking) {
                // Marks are numbered by match, not by position: if elements 2 and 5 pass, they get
                // marks 1 and 2.
                long n = matches;
                err = Guarded([&] { return cb.mark(&element.token, &gathered, n); });
            } else {
                err = AEPutDesc(&gathered, 0, &element.token);
                if (err == noErr) {
                    AEDisposeDesc(&element.token); // the list holds it now
                    continue;
                }
            }
        }
        // Reached by elements that failed the test, were marked or met an error. Those taken into
        // the list have skipped it with continue, as disposing them as tokens would destroy what
        // the list holds.
        Release(element);
    }
    if (err != noErr) {
        AEDisposeToken(&gathered);
        return err;
    }
    out.token = gathered;
    out.objectClass = want;
    out.owned = true;
    out.fromTest = true;
    out.marked = marking;
    // No match at all is still a success here; WhoseTest decides, because another container in the
    // same list may have some.
    out.markCount = matches;
    return noErr;
}

OSErr WhoseTest(DescType want, const Resolved& container, const AEDesc* test, Context& ctx, Resolved& out)
{
    if (ctx.flags & kAEIDoWhose) {
        // The accessor works the test out itself, from "whos" key data.
        AEDesc whose;
        OSErr err = AECreateList(nullptr, 0, true, &whose);
        DescType all = kAEAll;
        std::vector<uint8_t> bytes;
        ByteWriter(bytes).u32(all);
        if (err == noErr)
            err = AEPutKeyPtr(&whose, keyAEIndex, typeAbsoluteOrdinal, bytes.data(), 4);
        if (err == noErr)
            err = AEPutKeyDesc(&whose, keyAETest, test);
        if (err == noErr) {
            // Only the type changes: the record built above becomes the key data for a formWhose
            // accessor. This has to come after the two puts, which work on a plain record.
            whose.descriptorType = typeWhoseDescriptor;
            err = CallAccessor(want, container, formWhose, &whose, &out.token);
        }
        AEDisposeDesc(&whose);
        if (err == noErr) {
            out.objectClass = want;
            out.fromTest = true;
        }
        return err;
    }

    long matches = 0;
    OSErr err = noErr;
    // An accessor that accepts lists gets the list as one container. Only without one, wildcards
    // included, is the list opened here.
    bool listOfContainers = container.token.descriptorType == typeAEList && !FindAccessor(want, typeAEList);
    if (!listOfContainers) {
        err = WhoseInContainer(want, container, test, ctx, out, matches);
    } else {
        // Each container is tested on its own; the results keep the shape of the list.
        long count = 0;
        AEDesc list;
        err = AECountItems(&container.token, &count);
        if (err == noErr)
            err = AECreateList(nullptr, 0, false, &list);
        if (err != noErr)
            return err;
        for (long i = 1; i <= count && err == noErr; ++i) {
            Resolved item, sub;
            item.objectClass = container.objectClass;
            item.owned = false;
            err = AEGetNthDesc(&container.token, i, typeWildCard, nullptr, &item.token);
            long n = 0;
            if (err == noErr)
                err = WhoseInContainer(want, item, test, ctx, sub, n);
            AEDisposeDesc(&item.token);
            if (err != noErr)
                break;
            // A container without matches still adds its empty result. Three containers with 2, 0
            // and 1 matches give three inner results and a total of 3.
            matches += n;
            err = AEPutDesc(&list, 0, &sub.token);
            if (err == noErr)
                AEDisposeDesc(&sub.token);
            else
                Release(sub);
        }
        if (err != noErr) {
            AEDisposeToken(&list);
            return err;
        }
        // Ownership passes to out, which is owned by default. The nested flag tells PickFromTest
        // to choose once in each inner list.
        out.token = list;
        out.objectClass = want;
        out.fromTest = true;
        out.nested = true;
    }
    // Counted over all containers, so the error arises only when none of them had a match.
    if (err == noErr && matches == 0) {
        Release(out);
        return errAENoSuchObject;
    }
    return err;
}

// Keeps item `index` of a list of tokens in *picked, disposes the other tokens and the list.
OSErr TakeItem(AEDesc* list, long index, AEDesc* picked)
{
    // Uses up the list in any case. An index outside 1 to count would dispose every token and
    // leave *picked null, so the callers resolve it against the count first.
    long count = 0;
    OSErr err = AECountItems(list, &count);
    for (long i = 1; i <= count && err == noErr; ++i) {
        AEDesc item;
        err = AEGetNthDesc(list, i, typeWildCard, nullptr, &item);
        if (err != noErr)
            break;
        if (i == index)
            *picked = item;
        else
            AEDisposeToken(&item);
    }
    // A plain dispose, since by now the tokens have been either taken or disposed one by one.
    AEDisposeDesc(list);
    return err;
}

// An index applied to a whose-test result of the same class picks among the matches (among
// each container's matches for a nested result). The indexes are chosen before any token is
// taken, so a failure leaves the container whole.
OSErr PickFromTest(Resolved& container, const AEDesc* keyData, Resolved& out)
{
    long index = 0;
    bool all = false;
    if (container.marked) {
        // Resolved against the number of marks, as a mark token has no items to count.
        OSErr err = qb::ae::ResolveAbsolutePosition(keyData, container.markCount, &index, &all);
        if (err != noErr || all) {
            if (err == noErr) {
                out = container;
                // Cleared only after the copy, so that out takes over the ownership and the
                // caller's release of the container leaves the token alone.
                container.owned = false;
            }
            return err;
        }
        OSLAdjustMarksUPP adjust = O().callbacks.adjustMarks;
        if (!adjust)
            return errAEEventNotHandled;
        // Narrows the marks to a single one. With 5 matches and index -1 the position becomes 5
        // and the call is adjust(5, 5).
        err = Guarded([&] { return adjust(index, index, &container.token); });
        if (err != noErr)
            return err;
        out = container;
        // The result is now one object, so a further index must go to an accessor instead of
        // picking again.
        out.fromTest = false;
        out.markCount = 1;
        container.owned = false;
        return noErr;
    }

    std::vector<AEDesc> lists; // the lists to pick from (copies)
    if (container.nested) {
        long count = 0;
        OSErr err = AECountItems(&container.token, &count);
        for (long i = 1; i <= count && err == noErr; ++i) {
            AEDesc sub;
            err = AEGetNthDesc(&container.token, i, typeWildCard, nullptr, &sub);
            if (err == noErr)
                lists.push_back(sub);
        }
        if (err != noErr) {
            for (AEDesc& d : lists)
                AEDisposeDesc(&d);
            return err;
        }
    } else {
        // This entry shares its data with the container, unlike the nested copies, which is why
        // the clean-up paths below free the lists only in the nested case.
        lists.push_back(container.token);
    }
    std::vector<long> indexes;
    OSErr err = noErr;
    for (const AEDesc& list : lists) {
        long count = 0;
        err = AECountItems(&list, &count);
        // Each list is measured on its own. Index 2 over lists of 3 and 1 items fails at the
        // second, and the whole pick fails with it. A random pick is drawn separately for each
        // list.
        if (err == noErr)
            err = qb::ae::ResolveAbsolutePosition(keyData, count, &index, &all);
        if (err != noErr || all)
            break;
        indexes.push_back(index);
    }
    if (err != noErr || all) {
        if (container.nested)
            for (AEDesc& d : lists)
                AEDisposeDesc(&d);
        if (err == noErr) {
            // "All" keeps every match, so the whole container moves to out with its shape and
            // flags unchanged.
            out = container;
            container.owned = false;
        }
        return err;
    }

    out.objectClass = container.objectClass;
    out.owned = true;
    if (!container.nested) {
        // TakeItem disposes the list itself, so the container must no longer count as its owner.
        container.owned = false;
        return TakeItem(&container.token, indexes[0], &out.token);
    }
    AEDesc result;
    err = AECreateList(nullptr, 0, false, &result);
    // Goes through all the lists even after an error, because each copy has to be used up.
    for (size_t i = 0; i < lists.size(); ++i) {
        AEDesc picked;
        OSErr e = TakeItem(&lists[i], indexes[i], &picked);
        if (e == noErr && err == noErr)
            err = AEPutDesc(&result, 0, &picked);
        AEDisposeDesc(&picked);
    }
    AEDisposeDesc(&container.token); // its items are disposed or taken
    container.owned = false;
    out.token = result;
    return err;
}

// A boundary of a range: a specifier (resolved, "ccnt" being the range's container) or a value.
OSErr ResolveBoundary(const AEDesc* boundary, Context& ctx, Resolved& out)
{
    // A null boundary is resolved as well and stands for the root. Any other type passes as a
    // value and stays borrowed, because RangeLevel disposes the descriptor it came from.
    DescType t = boundary->descriptorType;
    if (t == typeObjectSpecifier || t == typeCurrentContainer || t == typeObjectBeingExamined
        || t == typeNull)
        return ResolveSpec(boundary, ctx, out);
    out.owned = false;
    out.token = *boundary;
    return noErr;
}

OSErr RangeLevel(DescType want, const Resolved& container, const AEDesc* keyData, Context& ctx, Resolved& out)
{
    if (!AECheckIsRecord(keyData))
        return errAECorruptData;
    AEDesc start, stop;
    OSErr err = AEGetKeyDesc(keyData, keyAERangeStart, typeWildCard, &start);
    if (err == noErr) {
        err = AEGetKeyDesc(keyData, keyAERangeStop, typeWildCard, &stop);
        if (err != noErr)
            AEDisposeDesc(&start);
    }
    if (err != noErr)
        return errAECorruptData;
    // In "words 2 to 4 of paragraph 1" both ends may name their container as the current one, and
    // this makes that the paragraph's token. The examined object is inherited, so a range inside a
    // test still works.
    Context sub = ctx;
    sub.container = &container;
    Resolved first, last;
    // If the first end fails the second is never resolved, yet both are released below.
    first.owned = last.owned = false;
    err = ResolveBoundary(&start, sub, first);
    if (err == noErr)
        err = ResolveBoundary(&stop, sub, last);
    ctx.errorStored = sub.errorStored;
    AEDesc range;
    // The false keeps the two end tokens out of the descriptor's hands; they are released here
    // once the accessor is done.
    if (err == noErr)
        err = CreateRangeDescriptor(&first.token, &last.token, false, &range);
    if (err == noErr) {
        err = CallAccessor(want, container, formRange, &range, &out.token);
        AEDisposeDesc(&range);
        out.objectClass = want;
    }
    Release(first);
    Release(last);
    AEDisposeDesc(&start);
    AEDisposeDesc(&stop);
    return err;
}

OSErr ResolveObject(const AEDesc* spec, Context& ctx, Resolved& out)
{
    // A missing or malformed part, be it class, form, container or key data, gives
    // errAENotAnObjSpec before anything is resolved.
    DescType want = 0, form = 0;
    if (!AECheckIsRecord(spec) || GetCode(spec, keyAEDesiredClass, typeType, &want) != noErr
        || GetCode(spec, keyAEKeyForm, typeEnumerated, &form) != noErr)
        return errAENotAnObjSpec;
    AEDesc from, keyData;
    if (AEGetKeyDesc(spec, keyAEContainer, typeWildCard, &from) != noErr)
        return errAENotAnObjSpec;
    if (AEGetKeyDesc(spec, keyAEKeyData, typeWildCard, &keyData) != noErr) {
        AEDisposeDesc(&from);
        return errAENotAnObjSpec;
    }
    Resolved container;
    // The recursion happens here: no accessor runs for this level until its container has a token.
    OSErr err = ResolveSpec(&from, ctx, container);
    if (err == noErr) {
        // The order matters. An index on a test result of the same class picks among the matches,
        // so "word 2 of (words whose ...)" is the second match. "Character 2 of (words whose ...)"
        // has another class and goes to the accessor.
        if (form == formTest)
            err = WhoseTest(want, container, &keyData, ctx, out);
        else if (form == formAbsolutePosition && container.fromTest && container.objectClass == want
            && (container.marked || container.token.descriptorType == typeAEList))
            err = PickFromTest(container, &keyData, out);
        else if (form == formRange)
            err = RangeLevel(want, container, &keyData, ctx, out);
        else {
            err = CallAccessor(want, container, form, &keyData, &out.token);
            out.objectClass = want;
        }
        // Harmless when the container has passed its token on, as it is then no longer the owner.
        // Otherwise the container's token is disposed here, so the new token must not depend on
        // it.
        Release(container);
    }
    AEDisposeDesc(&from);
    AEDisposeDesc(&keyData);
    return err;
}

OSErr ResolveSpec(const AEDesc* spec, Context& ctx, Resolved& out)
{
    // Resets the ownership flag too, so an accessor's token is owned unless a branch below says
    // otherwise.
    out = Resolved {};
    if (++ctx.depth > kMaxDepth) {
        --ctx.depth;
        return errAECorruptData;
    }
    OSErr err = noErr;
    switch (spec->descriptorType) {
    // The end of the chain: a null token, which accessors for the root container are installed
    // under.
    case typeNull:
        break;
    case typeObjectBeingExamined:
    case typeCurrentContainer: {
        // Each of the two is set only in its own setting, a test or a range. Used elsewhere, it
        // fails with errAENoSuchObject.
        const Resolved* r = spec->descriptorType == typeCurrentContainer ? ctx.container : ctx.examined;
        if (!r) {
            err = errAENoSuchObject;
            break;
        }
        out.token = r->token;
        out.objectClass = r->objectClass;
        out.owned = false;
        break;
    }
    case typeObjectSpecifier:
        err = ResolveObject(spec, ctx, out);
        break;
    default:
        err = errAENotAnObjSpec;
        break;
    }
    --ctx.depth;
    if (err != noErr) {
        // Runs at each level the error passes through, but only the first call stores anything.
        StoreErrorDesc(spec, ctx);
        out = Resolved {};
    }
    return err;
}

OSErr InstallAccessor(const AccessorEntry& entry)
{
    // Replacing in place keeps at most one entry for a class, container type and table, so
    // FindAccessor does not depend on the order of installation.
    for (AccessorEntry& e : O().accessors)
        if (e.desiredClass == entry.desiredClass && e.containerType == entry.containerType
            && e.system == entry.system) {
            e = entry;
            return noErr;
        }
    O().accessors.push_back(entry);
    return noErr;
}

} // namespace

namespace qb::ae::detail {
void ResetObjectState()
{
    O().accessors.clear();
    O().callbacks = Callbacks {};
}
} // namespace qb::ae::detail

OSErr AEObjectInit() { return noErr; }

OSErr AEInstallObjectAccessor(DescType desiredClass, DescType containerType, OSLAccessorUPP theAccessor,
    SRefCon accessorRefcon, Boolean isSysHandler)
{
    if (!theAccessor)
        return paramErr;
    return InstallAccessor({ desiredClass, containerType, theAccessor, accessorRefcon, isSysHandler });
}

OSErr AERemoveObjectAccessor(
    DescType desiredClass, DescType containerType, OSLAccessorUPP theAccessor, Boolean isSysHandler)
{
    auto& list = O().accessors;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->desiredClass == desiredClass && it->containerType == containerType
            && it->system == isSysHandler) {
            // A null accessor removes whatever is installed. Any other must be the one in the
            // table, so a caller can't remove an accessor that has since been replaced.
            if (theAccessor && it->accessor != theAccessor)
                return errAEHandlerNotFound;
            list.erase(it);
            return noErr;
        }
    return errAEHandlerNotFound;
}

OSErr AEGetObjectAccessor(DescType desiredClass, DescType containerType, OSLAccessorUPP* accessor,
    SRefCon* accessorRefcon, Boolean isSysHandler)
{
    // Matches the stored values exactly. A wildcard finds only an entry installed as a wildcard,
    // with none of the fallback that FindAccessor does.
    for (const AccessorEntry& e : O().accessors)
        if (e.desiredClass == desiredClass && e.containerType == containerType && e.system == isSysHandler) {
            if (accessor)
                *accessor = e.accessor;
            if (accessorRefcon)
                *accessorRefcon = e.refcon;
            return noErr;
        }
    return errAEHandlerNotFound;
}

OSErr AECallObjectAccessor(DescType desiredClass, const AEDesc* containerToken, DescType containerClass,
    DescType keyForm, const AEDesc* keyData, AEDesc* token)
{
    if (!containerToken || !keyData || !token)
        return paramErr;
    // The caller keeps its token, so it is wrapped as borrowed. The lookup is the same as during
    // resolution, wildcards and lists of containers included.
    Resolved container;
    container.token = *containerToken;
    container.objectClass = containerClass;
    container.owned = false;
    return CallAccessor(desiredClass, container, keyForm, keyData, token);
}

OSErr AESetObjectCallbacks(OSLCompareUPP myCompareProc, OSLCountUPP myCountProc,
    OSLDisposeTokenUPP myDisposeTokenProc, OSLGetMarkTokenUPP myGetMarkProc, OSLMarkUPP myMarkProc,
    OSLAdjustMarksUPP myAdjustMarksProc, OSLGetErrDescUPP myGetErrDescProcPtr)
{
    // Replaces the whole set: a null argument removes that callback instead of keeping the old
    // one.
    O().callbacks = { myCompareProc, myCountProc, myDisposeTokenProc, myGetMarkProc, myMarkProc,
        myAdjustMarksProc, myGetErrDescProcPtr };
    return noErr;
}

OSErr AEResolve(const AEDesc* objectSpecifier, short callbackFlags, AEDesc* theToken)
{
    if (!objectSpecifier || !theToken)
        return paramErr;
    // Leaves a null token for the caller on any later error.
    AEInitializeDesc(theToken);
    Context ctx;
    ctx.flags = callbackFlags;
    Resolved r;
    OSErr err = ResolveSpec(objectSpecifier, ctx, r);
    if (err != noErr)
        return err;
    *theToken = r.token;
    // The token now belongs to the caller, who gives it back through AEDisposeToken; it is not
    // released here for that reason.
    return noErr;
}

OSErr AEDisposeToken(AEDesc* theToken)
{
    if (!theToken)
        return paramErr;
    // Lists are made by the library, so the application's callback sees their items and never the
    // list itself. Lists inside lists are taken apart by the recursion.
    if (theToken->descriptorType == typeAEList) {
        long count = 0;
        if (AECountItems(theToken, &count) == noErr) {
            for (long i = 1; i <= count; ++i) {
                AEDesc item;
                if (AEGetNthDesc(theToken, i, typeWildCard, nullptr, &item) == noErr)
                    AEDisposeToken(&item);
            }
        }
        return AEDisposeDesc(theToken);
    }
    OSLDisposeTokenUPP dispose = O().callbacks.disposeToken;
    if (dispose) {
        OSErr err = Guarded([&] { return dispose(theToken); });
        // A callback can decline with errAEEventNotHandled, and the descriptor is then disposed in
        // the plain way. Any other answer, noErr included, means that the callback has dealt with
        // the token.
        if (err != errAEEventNotHandled)
            return err;
    }
    return AEDisposeDesc(theToken);
}

namespace qb::ae {

OSErr ResolveAbsolutePosition(const AEDesc* keyData, long count, long* index, bool* all)
{
    if (!keyData || !index)
        return paramErr;
    *index = 0;
    if (all)
        *all = false;
    // Nothing can be picked from an empty set, so even "all" fails here.
    if (count < 1)
        return errAEIndexTooLarge;
    DescType t = keyData->descriptorType;
    if (t == typeAbsoluteOrdinal) {
        if (AEGetDescDataSize(keyData) != 4)
            return errAECorruptData;
        uint8_t bytes[4] = {};
        AEGetDescData(keyData, bytes, 4);
        switch (ByteReader(bytes, 4).u32()) {
        case kAEFirst:
            *index = 1;
            return noErr;
        case kAELast:
            *index = count;
            return noErr;
        // The division rounds down: 5 items give 3, 4 items also give 3, and 1 item gives 1.
        case kAEMiddle:
            *index = count / 2 + 1;
            return noErr;
        case kAEAny:
            *index = std::uniform_int_distribution<long>(1, count)(O().random);
            return noErr;
        case kAEAll:
            // A caller that passes no flag can accept only one object, so "all" is an error for
            // it.
            if (!all)
                return errAENotASingleObject;
            *all = true;
            return noErr;
        default:
            return errAECorruptData;
        }
    }
    if (t == typeSInt16 || t == typeSInt32 || t == typeSInt64 || t == typeUInt32) {
        AEDesc asLong;
        OSErr err = AECoerceDesc(keyData, typeSInt32, &asLong);
        // A wide integer that does not fit into 32 bits can't be a valid position either.
        if (err != noErr)
            return errAEIndexTooLarge;
        uint8_t bytes[4] = {};
        AEGetDescData(&asLong, bytes, 4);
        AEDisposeDesc(&asLong);
        long v = ByteReader(bytes, 4).s32();
        // Negative positions count from the end: with 5 items, -1 becomes 5 and -5 becomes 1,
        // while -6 becomes 0 and is refused below, just as a plain 0 is.
        if (v < 0)
            v += count + 1;
        if (v < 1 || v > count)
            return errAEIndexTooLarge;
        *index = v;
        return noErr;
    }
    // Key data of any other type, text for instance, is no position at all.
    return errAENotAnElement;
}

} // namespace qb::ae
