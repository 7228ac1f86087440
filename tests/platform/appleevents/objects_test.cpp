// Object resolution over a small fake object model: an application with folders ("cfol") that hold
// items ("citm"), each with a name, a unique ID and a size. Element tokens are "Tokn" table IDs;
// property tokens and mark sets are temporaries that the dispose-token callback deletes, so every
// test also checks that resolution leaves none behind.
#include "ae_test_util.h"

#include <cctype>
#include <memory>
#include <set>
#include <stdexcept>
#include <utility>

namespace {

using namespace aetest;

constexpr DescType cApp = FourCC("capp");
constexpr DescType cFolder = FourCC("cfol");
constexpr DescType cItem = FourCC("citm");
constexpr DescType pName = FourCC("pnam");
constexpr DescType pSize = FourCC("size");
constexpr DescType typePropToken = FourCC("Prpt");
constexpr DescType typeMarkToken = FourCC("Mark");

// children holds plain pointers. Except for the root, which is a member of Model, nodes are owned
// by Model::nodes, so a Node must not outlive its model.
struct Node {
    std::string name;
    int32_t id;
    DescType cls;
    int32_t size;
    std::vector<Node*> children;
};
// One of these is allocated for each property token that Accessor hands out, and DisposeToken
// deletes it. The owner is a permanent Node and is not freed with it.
struct Property {
    Node* owner;
    DescType code;
};
// The state behind a mark token: Mark appends to nodes and AdjustMarks cuts the vector down. The
// nodes themselves belong to the model.
struct MarkSet {
    std::vector<Node*> nodes;
    std::vector<long> indexes;
};

// Nodes sit behind unique_ptr so their addresses stay put while the vector grows. The children
// lists and the token table both keep those addresses.
struct Model {
    std::vector<std::unique_ptr<Node>> nodes;
    Node root { "app", 0, cApp, 0, {} };
    // Raised when Accessor makes a property token or GetMarkToken a mark set, and lowered by
    // DisposeToken. TearDown expects zero, so a missed disposal fails the test that caused it.
    int liveTemporaries = 0;
    bool throwInAccessor = false;
    std::vector<std::pair<long, long>> adjustCalls;
    // The index argument of each Mark call, in call order. Nothing clears it between resolutions,
    // so a test should compare it before it marks a second time.
    std::vector<long> markIndexes;
    // The last key data Accessor received with formWhose, kept for the test to take apart.
    AEDesc whoseKeyData;
    // GetErrDesc gives out this member's address, and the failing specifier is read back from here
    // after a resolution.
    AEDesc errorDesc;

    Node* Add(Node* parent, const char* name, int32_t id, DescType cls, int32_t size)
    {
        nodes.push_back(std::make_unique<Node>(Node { name, id, cls, size, {} }));
        parent->children.push_back(nodes.back().get());
        return nodes.back().get();
    }
    // Each node leaves the token table before its memory goes, or the table would keep IDs for
    // freed objects and the count in TearDown would stay above the baseline.
    ~Model()
    {
        for (auto& n : nodes)
            qb::ae::ForgetTokenObject(n.get());
        AEDisposeDesc(&whoseKeyData);
        AEDisposeDesc(&errorDesc);
    }
};
Model* gModel = nullptr;

// --- tokens ---

OSErr IdDesc(DescType type, void* object, AEDesc* out)
{
    // The token carries the table's ID as four big-endian bytes, the layout IdObject reads back.
    // The descriptor never holds the pointer itself.
    Bytes id = BE32(qb::ae::RegisterTokenObject(object));
    return AECreateDesc(type, id.data(), 4, out);
}

// Gives null for data that is not exactly four bytes, and for an ID the table no longer knows. It
// does not look at the descriptor type, so callers check that before they cast the result.
void* IdObject(const AEDesc* d)
{
    if (AEGetDescDataSize(d) != 4)
        return nullptr;
    Bytes b = DataOf(d);
    return qb::ae::LookupTokenObject(qb::ByteReader(b.data(), 4).u32());
}

// A null descriptor means the application, which has no table entry; it maps straight to the
// model's root. Anything else goes through the token table and may come back null.
Node* NodeOf(const AEDesc* token)
{
    if (token->descriptorType == typeNull)
        return &gModel->root;
    return static_cast<Node*>(qb::ae::TokenDescObject(token));
}

// Keeps the order in which Add was called. That order defines every position in these tests: with
// the fixture's model, folder 2 is beta.
std::vector<Node*> Elements(Node* parent, DescType cls)
{
    std::vector<Node*> out;
    for (Node* n : parent->children)
        if (n->cls == cls)
            out.push_back(n);
    return out;
}

std::string Lower(std::string s)
{
    // The cast matters because tolower is undefined for negative values other than EOF, and plain
    // char may be signed.
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The accessor for every class inside the application and inside element tokens.
OSErr Accessor(DescType want, const AEDesc* container, DescType, DescType form, const AEDesc* keyData,
    AEDesc* out, SRefCon)
{
    // Thrown before anything is allocated, so the test of exceptions leaves no temporary token to
    // clean up.
    if (gModel->throwInAccessor)
        throw std::runtime_error("accessor failed");
    Node* parent = NodeOf(container);
    if (!parent)
        return errAEEventNotHandled;
    // Properties are asked for with typeProperty as the class, and the key data is the
    // four-character property code. Any code is accepted here; ValueOf decides later what it reads
    // as.
    if (want == typeProperty) {
        Bytes code = DataOf(keyData);
        if (form != formPropertyID || code.size() != 4)
            return errAEBadKeyForm;
        auto* p = new Property { parent, qb::ByteReader(code.data(), 4).u32() };
        // From here the Property lives until DisposeToken gets its token, so the counter goes up
        // together with the allocation.
        ++gModel->liveTemporaries;
        return IdDesc(typePropToken, p, out);
    }
    std::vector<Node*> els = Elements(parent, want);
    switch (form) {
    case formAbsolutePosition: {
        long index = 0;
        bool all = false;
        // Turns the key into a 1-based index within the element count, or sets all. With five
        // folders, -1 gives 5 and so els[4]. An empty element list comes back as an error, which
        // keeps the subscript below in range.
        OSErr err = qb::ae::ResolveAbsolutePosition(keyData, long(els.size()), &index, &all);
        if (err)
            return err;
        if (!all)
            return qb::ae::MakeTokenDesc(els[size_t(index - 1)], out);
        // "Every" answers with a list holding one token per element, in model order. Index 0 in
        // AEPutDesc appends.
        AECreateList(nullptr, 0, false, out);
        for (Node* n : els) {
            Desc t;
            qb::ae::MakeTokenDesc(n, &t.d);
            AEPutDesc(out, 0, &t.d);
        }
        return noErr;
    }
    case formName: {
        Desc text;
        if (AECoerceDesc(keyData, typeChar, &text.d) != noErr)
            return errAETypeError;
        // Both sides are folded, so "GAMMA" finds Gamma. If two elements shared a name, the first
        // one added would win.
        for (Node* n : els)
            if (Lower(n->name) == Lower(TextOf(&text.d)))
                return qb::ae::MakeTokenDesc(n, out);
        return errAENoSuchObject;
    }
    case formUniqueID: {
        Desc id;
        if (AECoerceDesc(keyData, typeSInt32, &id.d) != noErr)
            return errAETypeError;
        for (Node* n : els)
            if (n->id == LongOf(&id.d))
                return qb::ae::MakeTokenDesc(n, out);
        return errAENoSuchObject;
    }
    case formRange: {
        // The boundaries arrive as tokens, already resolved, so this branch only has to find where
        // they stand among the container's elements.
        Desc start, stop;
        AEGetKeyDesc(keyData, keyAERangeStart, typeWildCard, &start.d);
        AEGetKeyDesc(keyData, keyAERangeStop, typeWildCard, &stop.d);
        // Gives the 0-based position of a boundary, or -1 if it is no element token or belongs to
        // another container. An item of beta used as a folder boundary ends up here as -1.
        auto at = [&](const AEDesc* t) {
            Node* n = t->descriptorType == typeObjectToken ? NodeOf(t) : nullptr;
            for (size_t i = 0; i < els.size(); ++i)
                if (els[i] == n)
                    return long(i);
            return -1L;
        };
        long a = at(&start.d), b = at(&stop.d);
        if (a < 0 || b < 0)
            return errAEImpossibleRange;
        // Boundaries may come in either order: items 3 thru 2 of beta become positions 1 to 2 and
        // give two, three.
        if (a > b)
            std::swap(a, b);
        AECreateList(nullptr, 0, false, out);
        for (long i = a; i <= b; ++i) {
            Desc t;
            qb::ae::MakeTokenDesc(els[size_t(i)], &t.d);
            AEPutDesc(out, 0, &t.d);
        }
        return noErr;
    }
    case formWhose:
        // The old copy has to go first, since AEDuplicateDesc overwrites its target. The accessor
        // then declines, because the test only wants to see what it was given.
        AEDisposeDesc(&gModel->whoseKeyData);
        AEDuplicateDesc(keyData, &gModel->whoseKeyData);
        return errAEEventNotHandled;
    default:
        return errAEBadKeyForm;
    }
}

// --- callbacks ---

OSErr Count(DescType desiredType, DescType, const AEDesc* container, long* result)
{
    // Counts through the same Elements as Accessor, so each position from 1 to the count can also
    // be fetched. If the two disagreed, a whose test would skip elements or run past the end.
    Node* parent = NodeOf(container);
    if (!parent)
        return errAEEventNotHandled;
    *result = long(Elements(parent, desiredType).size());
    return noErr;
}

// One operand of a comparison. isText tells which field counts; for a numeric property text still
// holds the owner's name, and Compare overwrites it if it needs text.
struct Value {
    bool isText = false;
    std::string text;
    long number = 0;
};

// Reduces an operand to text or a number. Property tokens read the model, element tokens stand for
// their name, specifiers are resolved and read again through this function, and whatever remains
// must coerce to a 32-bit integer.
OSErr ValueOf(const AEDesc* d, Value& v)
{
    if (d->descriptorType == typePropToken) {
        auto* p = static_cast<Property*>(IdObject(d));
        if (!p)
            return errAENoSuchObject;
        // Only pName reads as text. pSize gives the size, and any other code falls back to the
        // owner's ID.
        v.isText = p->code == pName;
        v.text = p->owner->name;
        v.number = p->code == pSize ? p->owner->size : p->owner->id;
        return noErr;
    }
    if (d->descriptorType == typeObjectToken) {
        Node* n = NodeOf(d);
        if (!n)
            return errAENoSuchObject;
        v.isText = true;
        v.text = n->name;
        return noErr;
    }
    if (d->descriptorType == typeObjectSpecifier) { // absolute specifiers are ours to resolve
        AEDesc token;
        OSErr err = AEResolve(d, kAEIDoMinimum, &token);
        if (err)
            return err;
        // The token is read before it is disposed, and disposed even if reading fails. For "size
        // of Gamma" it is a property token, so leaving it out would keep liveTemporaries at 1.
        err = ValueOf(&token, v);
        AEDisposeToken(&token);
        return err;
    }
    if (d->descriptorType == typeChar) {
        v.isText = true;
        v.text = TextOf(d);
        return noErr;
    }
    Desc n;
    if (AECoerceDesc(d, typeSInt32, &n.d) != noErr)
        return errAETypeError;
    v.number = LongOf(&n.d);
    return noErr;
}

// If either side is text, both are compared as text, with a number written in decimal; otherwise
// they compare as numbers. Case counts here, unlike in the formName lookup, so "begins with G"
// does not depend on folding.
OSErr Compare(DescType op, const AEDesc* obj1, const AEDesc* obj2, Boolean* result)
{
    Value a, b;
    OSErr err = ValueOf(obj1, a);
    if (!err)
        err = ValueOf(obj2, b);
    if (err)
        return err;
    int c;
    if (a.isText || b.isText) {
        if (!a.isText)
            a.text = std::to_string(a.number);
        if (!b.isText)
            b.text = std::to_string(b.number);
        const std::string &x = a.text, &y = b.text;
        // compare clips the length to what x has, so an x shorter than y simply comes out unequal.
        if (op == kAEBeginsWith) {
            *result = x.compare(0, y.size(), y) == 0;
            return noErr;
        }
        // The length check must come first: with a shorter x the unsigned subtraction would wrap,
        // and compare would throw for a start past the end.
        if (op == kAEEndsWith) {
            *result = x.size() >= y.size() && x.compare(x.size() - y.size(), y.size(), y) == 0;
            return noErr;
        }
        if (op == kAEContains) {
            *result = x.find(y) != std::string::npos;
            return noErr;
        }
        c = x.compare(y);
    } else {
        c = a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    }
    // c is negative, zero or positive, as in a three-way compare. The begins, ends and contains
    // operators are handled only for text, so between two numbers they reach the default and are
    // refused.
    switch (op) {
    case kAEEquals:
        *result = c == 0;
        return noErr;
    case kAELessThan:
        *result = c < 0;
        return noErr;
    case kAELessThanEquals:
        *result = c <= 0;
        return noErr;
    case kAEGreaterThan:
        *result = c > 0;
        return noErr;
    case kAEGreaterThanEquals:
        *result = c >= 0;
        return noErr;
    default:
        return errAEEventNotHandled;
    }
}

// Frees what stands behind a temporary token. The table entry goes before the object: registering
// an address that is already known returns its old ID, so a new object at the same address could
// otherwise inherit it.
OSErr DisposeToken(AEDesc* token)
{
    if (token->descriptorType == typePropToken) {
        auto* p = static_cast<Property*>(IdObject(token));
        qb::ae::ForgetTokenObject(p);
        delete p;
    } else if (token->descriptorType == typeMarkToken) {
        auto* m = static_cast<MarkSet*>(IdObject(token));
        qb::ae::ForgetTokenObject(m);
        delete m;
    } else {
        return errAEEventNotHandled; // elements are permanent: the library disposes the descriptor
    }
    // Only property and mark tokens reach this line, the two kinds that raised the counter.
    --gModel->liveTemporaries;
    return AEDisposeDesc(token);
}

// Starts an empty mark set for one resolution. The matches come in through Mark, and DisposeToken
// deletes the set with its token.
OSErr GetMarkToken(const AEDesc*, DescType, AEDesc* result)
{
    ++gModel->liveTemporaries;
    return IdDesc(typeMarkToken, new MarkSet, result);
}

// Called for each match. The index is recorded apart from the node so a test can check the
// numbering as well as the selection.
OSErr Mark(const AEDesc* token, const AEDesc* markToken, long index)
{
    auto* m = static_cast<MarkSet*>(IdObject(markToken));
    m->nodes.push_back(NodeOf(token));
    gModel->markIndexes.push_back(index);
    return noErr;
}

// Keeps marks start to stop, 1-based and both included. For 2, 2 on four marks the range runs from
// begin + 1 to begin + 2, leaving the second. The new vector is built in full before it replaces
// the one it copies from.
OSErr AdjustMarks(long start, long stop, const AEDesc* markToken)
{
    auto* m = static_cast<MarkSet*>(IdObject(markToken));
    gModel->adjustCalls.emplace_back(start, stop);
    m->nodes = std::vector<Node*>(m->nodes.begin() + (start - 1), m->nodes.begin() + stop);
    return noErr;
}

OSErr GetErrDesc(AEDesc** out)
{
    *out = &gModel->errorDesc;
    return noErr;
}

// How a token reads in expectations: "app", element names, "name.prop", "mark[...]", "[...]".
std::string Describe(const AEDesc* t)
{
    switch (t->descriptorType) {
    case typeNull:
        return "app";
    case typeObjectToken: {
        Node* n = NodeOf(t);
        // A token whose ID the table no longer knows reads as "stale", so a wrong lifetime shows
        // up as a failed text comparison and not as a crash.
        return n ? n->name : "stale";
    }
    case typePropToken: {
        auto* p = static_cast<Property*>(IdObject(t));
        return p->owner->name + "." + qb::FourCCString(p->code);
    }
    case typeMarkToken: {
        std::string s = "mark[";
        auto* m = static_cast<MarkSet*>(IdObject(t));
        for (size_t i = 0; i < m->nodes.size(); ++i)
            s += (i ? "," : "") + m->nodes[i]->name;
        return s + "]";
    }
    // Items are described by recursion, so a list of lists keeps its shape, as in
    // "[[one,two],[four]]".
    case typeAEList: {
        std::string s = "[";
        long count = 0;
        AECountItems(t, &count);
        for (long i = 1; i <= count; ++i) {
            Desc item;
            AEGetNthDesc(t, i, typeWildCard, nullptr, &item.d);
            s += (i > 1 ? "," : "") + Describe(&item.d);
        }
        return s + "]";
    }
    default:
        return "?" + qb::FourCCString(t->descriptorType);
    }
}

// --- specifiers (each builder takes over the descriptors given to it) ---

AEDesc Null() { return AEDesc {}; }
// For descriptors whose type says it all, such as typeCurrentContainer and
// typeObjectBeingExamined; they carry no data.
AEDesc Special(DescType type)
{
    AEDesc d;
    AECreateDesc(type, nullptr, 0, &d);
    return d;
}
AEDesc Long(int32_t v)
{
    AEDesc d;
    MakeLong(v, &d);
    return d;
}
// A two-byte integer key, to check that index keys need not be 32 bits wide.
AEDesc Short(int16_t v)
{
    AEDesc d;
    Bytes b = BE16(uint16_t(v));
    AECreateDesc(typeSInt16, b.data(), 2, &d);
    return d;
}
AEDesc Text(const std::string& s)
{
    AEDesc d;
    MakeText(s, &d);
    return d;
}
AEDesc Code(DescType type, uint32_t code)
{
    AEDesc d;
    MakeCode(type, code, &d);
    return d;
}
AEDesc Ordinal(uint32_t code) { return Code(typeAbsoluteOrdinal, code); }
// The true flag makes the call dispose both inputs. An AEDesc handed to a builder must therefore
// not be used again; duplicate it first if it is needed twice.
AEDesc Obj(DescType want, AEDesc from, DescType form, AEDesc seld)
{
    AEDesc out;
    EXPECT_EQ(CreateObjSpecifier(want, &from, form, &seld, true, &out), noErr);
    return out;
}
AEDesc Folder(DescType form, AEDesc seld) { return Obj(cFolder, Null(), form, seld); }
AEDesc Prop(DescType code, AEDesc of) { return Obj(typeProperty, of, formPropertyID, Code(typeType, code)); }
AEDesc Cmp(DescType op, AEDesc a, AEDesc b)
{
    AEDesc out;
    EXPECT_EQ(CreateCompDescriptor(op, &a, &b, true, &out), noErr);
    return out;
}
// AEPutDesc stores a copy, so each term is disposed by hand after it is added, while the list
// itself goes through the dispose flag. No terms at all gives an empty list, which the malformed
// cases rely on.
AEDesc Logic(DescType op, std::vector<AEDesc> terms)
{
    AEDesc list, out;
    AECreateList(nullptr, 0, false, &list);
    for (AEDesc& t : terms) {
        AEPutDesc(&list, 0, &t);
        AEDisposeDesc(&t);
    }
    EXPECT_EQ(CreateLogicalDescriptor(&list, op, true, &out), noErr);
    return out;
}
AEDesc Range(AEDesc a, AEDesc b)
{
    AEDesc out;
    EXPECT_EQ(CreateRangeDescriptor(&a, &b, true, &out), noErr);
    return out;
}
AEDesc Whose(DescType want, AEDesc from, AEDesc test) { return Obj(want, from, formTest, test); }
// A property of whichever element the whose test is looking at, as in "its size". It has meaning
// only inside a test.
AEDesc ItsProp(DescType code) { return Prop(code, Special(typeObjectBeingExamined)); }

class ObjectTest : public ::testing::Test {
protected:
    // The baseline is taken after the reset and before the model exists, so the difference at the
    // end comes from this test alone. Five folders have sizes 10 to 50 in steps of 10; beta holds
    // three items, delta one, the others none.
    void SetUp() override
    {
        qb::ae::ResetAppleEventState();
        baseline_ = qb::ae::RegisteredTokenObjectCount();
        model_ = std::make_unique<Model>();
        gModel = model_.get();
        Node* root = &model_->root;
        model_->Add(root, "Alpha", 101, cFolder, 10);
        Node* beta = model_->Add(root, "beta", 102, cFolder, 20);
        model_->Add(root, "Gamma", 103, cFolder, 30);
        Node* delta = model_->Add(root, "delta", 104, cFolder, 40);
        model_->Add(root, "Epsilon", 105, cFolder, 50);
        model_->Add(beta, "one", 201, cItem, 1);
        model_->Add(beta, "two", 202, cItem, 2);
        model_->Add(beta, "three", 203, cItem, 3);
        model_->Add(delta, "four", 204, cItem, 4);
        ASSERT_EQ(AEObjectInit(), noErr);
        // One accessor serves the application, whose container is null, and one serves element
        // tokens. Nothing is installed for property tokens, which is why asking for an element of
        // a property finds no accessor.
        ASSERT_EQ(AEInstallObjectAccessor(typeWildCard, typeNull, Accessor, 0, false), noErr);
        ASSERT_EQ(AEInstallObjectAccessor(typeWildCard, typeObjectToken, Accessor, 0, false), noErr);
        ASSERT_EQ(
            AESetObjectCallbacks(Compare, Count, DisposeToken, GetMarkToken, Mark, AdjustMarks, GetErrDesc),
            noErr);
    }
    // The order counts: liveTemporaries is read while the model still exists, and the table is
    // compared with the baseline only after the model's destructor has removed its nodes. The
    // reset comes last so it cannot hide an entry left behind.
    void TearDown() override
    {
        EXPECT_EQ(model_->liveTemporaries, 0) << "a temporary token was not disposed";
        model_.reset();
        gModel = nullptr;
        EXPECT_EQ(qb::ae::RegisteredTokenObjectCount(), baseline_);
        qb::ae::ResetAppleEventState();
    }

    // Resolves (and disposes) a specifier; the token as text, or "" with the error.
    std::string Resolve(AEDesc spec, OSErr* err = nullptr, short flags = kAEIDoMinimum)
    {
        AEDesc token;
        // The specifier is disposed here whatever the outcome, so each one can be resolved only
        // once.
        OSErr e = AEResolve(&spec, flags, &token);
        AEDisposeDesc(&spec);
        if (err)
            *err = e;
        if (e != noErr) {
            // A failed resolution must leave a null descriptor, so that a caller has nothing to
            // dispose.
            EXPECT_EQ(token.descriptorType, typeNull);
            return "";
        }
        // The text is made first, because disposing a property or mark token deletes the object
        // Describe reads.
        std::string s = Describe(&token);
        EXPECT_EQ(AEDisposeToken(&token), noErr);
        return s;
    }
    OSErr ResolveError(AEDesc spec, short flags = kAEIDoMinimum)
    {
        OSErr err = noErr;
        Resolve(spec, &err, flags);
        return err;
    }

    std::unique_ptr<Model> model_;
    size_t baseline_ = 0;
};

TEST_F(ObjectTest, AbsolutePositionArithmetic)
{
    // Negative keys count from the end: -2 of 5 is 5 - 2 + 1 = 4, and -6 falls off the front. The
    // middle is count / 2 + 1 in whole numbers, so both 4 and 5 elements give 3.
    struct {
        long count;
        AEDesc key;
        OSErr err;
        long index;
    } cases[] = {
        { 5, Long(1), noErr, 1 },
        { 5, Long(-1), noErr, 5 },
        { 5, Long(-5), noErr, 1 },
        { 5, Long(0), errAEIndexTooLarge, 0 },
        { 5, Long(6), errAEIndexTooLarge, 0 },
        { 5, Long(-6), errAEIndexTooLarge, 0 },
        { 5, Short(-2), noErr, 4 },
        { 5, Ordinal(kAEFirst), noErr, 1 },
        { 5, Ordinal(kAELast), noErr, 5 },
        { 4, Ordinal(kAEMiddle), noErr, 3 },
        { 5, Ordinal(kAEMiddle), noErr, 3 },
        { 1, Ordinal(kAEAny), noErr, 1 },
        { 0, Ordinal(kAEFirst), errAEIndexTooLarge, 0 },
        { 0, Ordinal(kAEAll), errAEIndexTooLarge, 0 },
        { 5, Ordinal(FourCC("xxxx")), errAECorruptData, 0 },
        { 5, Text("1"), errAENotAnElement, 0 },
    };
    for (auto& c : cases) {
        // Neither start value is a valid outcome, so a success that forgot to write the index or
        // clear the flag would be noticed.
        long index = -7;
        bool all = true;
        EXPECT_EQ(qb::ae::ResolveAbsolutePosition(&c.key, c.count, &index, &all), c.err) << c.count;
        if (c.err == noErr) {
            EXPECT_EQ(index, c.index);
            EXPECT_FALSE(all);
        }
        AEDisposeDesc(&c.key);
    }
    AEDesc all = Ordinal(kAEAll);
    long index = 0;
    bool isAll = false;
    EXPECT_EQ(qb::ae::ResolveAbsolutePosition(&all, 3, &index, &isAll), noErr);
    EXPECT_TRUE(isAll);
    // Without a place to report "all", the caller can take only a single element, so the same key
    // becomes an error.
    EXPECT_EQ(qb::ae::ResolveAbsolutePosition(&all, 3, &index, nullptr), errAENotASingleObject);
    AEDisposeDesc(&all);
}

TEST_F(ObjectTest, ElementsResolveByEveryIndexForm)
{
    // The specifiers are built along with the table, and Resolve consumes each in the loop. Folder
    // 4 is delta, whose only item is four; the middle of beta's three items is 3 / 2 + 1 = 2, two.
    struct {
        const char* what;
        AEDesc spec;
        OSErr err;
        const char* expected;
    } cases[] = {
        { "folder 1", Folder(formAbsolutePosition, Long(1)), noErr, "Alpha" },
        { "folder -1", Folder(formAbsolutePosition, Long(-1)), noErr, "Epsilon" },
        { "folder 0", Folder(formAbsolutePosition, Long(0)), errAEIndexTooLarge, "" },
        { "folder 6", Folder(formAbsolutePosition, Long(6)), errAEIndexTooLarge, "" },
        { "first folder", Folder(formAbsolutePosition, Ordinal(kAEFirst)), noErr, "Alpha" },
        { "last folder", Folder(formAbsolutePosition, Ordinal(kAELast)), noErr, "Epsilon" },
        { "middle folder", Folder(formAbsolutePosition, Ordinal(kAEMiddle)), noErr, "Gamma" },
        { "every folder", Folder(formAbsolutePosition, Ordinal(kAEAll)), noErr,
            "[Alpha,beta,Gamma,delta,Epsilon]" },
        { "item -1 of folder 4",
            Obj(cItem, Folder(formAbsolutePosition, Long(4)), formAbsolutePosition, Long(-1)), noErr,
            "four" },
        { "middle item of beta",
            Obj(cItem, Folder(formName, Text("beta")), formAbsolutePosition, Ordinal(kAEMiddle)), noErr,
            "two" },
        { "item 1 of empty Gamma", Obj(cItem, Folder(formName, Text("Gamma")), formAbsolutePosition, Long(1)),
            errAEIndexTooLarge, "" },
        { "every item of empty Gamma",
            Obj(cItem, Folder(formName, Text("Gamma")), formAbsolutePosition, Ordinal(kAEAll)),
            errAEIndexTooLarge, "" },
    };
    for (auto& c : cases) {
        OSErr err = noErr;
        EXPECT_EQ(Resolve(c.spec, &err), c.expected) << c.what;
        EXPECT_EQ(err, c.err) << c.what;
    }
}

TEST_F(ObjectTest, AnyCanPickEveryElement)
{
    std::set<std::string> seen;
    // If the pick is uniform, one given folder is missed 200 times in a row with a chance of 0.8
    // to the 200th power, about 4 in 10 to the 20th, so a failure is not bad luck.
    for (int i = 0; i < 200; ++i)
        seen.insert(Resolve(Folder(formAbsolutePosition, Ordinal(kAEAny))));
    EXPECT_EQ(seen, (std::set<std::string> { "Alpha", "beta", "Gamma", "delta", "Epsilon" }));
}

TEST_F(ObjectTest, NameIDAndPropertyForms)
{
    EXPECT_EQ(Resolve(Folder(formName, Text("GAMMA"))), "Gamma"); // names ignore case
    EXPECT_EQ(Resolve(Folder(formUniqueID, Long(104))), "delta");
    EXPECT_EQ(Resolve(Obj(cItem, Folder(formName, Text("beta")), formName, Text("two"))), "two");
    EXPECT_EQ(Resolve(Prop(pName, Folder(formAbsolutePosition, Long(2)))), "beta.pnam");
    // Three levels: the folder by ID, its first item, then the property. The result names the
    // item, which shows that the property was taken from the innermost container.
    EXPECT_EQ(
        Resolve(Prop(pSize, Obj(cItem, Folder(formUniqueID, Long(104)), formAbsolutePosition, Long(1)))),
        "four.size");
    EXPECT_EQ(ResolveError(Folder(formUniqueID, Long(999))), errAENoSuchObject);
}

TEST_F(ObjectTest, ErrorDescriptorNamesTheLevelThatFailed)
{
    // beta resolves and only the item lookup fails, so the descriptor should hold the item level
    // with its class and key, and not the whole path or the folder.
    EXPECT_EQ(
        ResolveError(Obj(cItem, Folder(formName, Text("beta")), formName, Text("nine"))), errAENoSuchObject);
    Desc want, seld;
    ASSERT_EQ(AEGetKeyDesc(&model_->errorDesc, keyAEDesiredClass, typeType, &want.d), noErr);
    ASSERT_EQ(AEGetKeyDesc(&model_->errorDesc, keyAEKeyData, typeChar, &seld.d), noErr);
    EXPECT_EQ(TextOf(&want.d), "citm");
    EXPECT_EQ(TextOf(&seld.d), "nine");

    // The next failure replaces it.
    EXPECT_EQ(ResolveError(Folder(formAbsolutePosition, Long(9))), errAEIndexTooLarge);
    Desc want2;
    ASSERT_EQ(AEGetKeyDesc(&model_->errorDesc, keyAEDesiredClass, typeType, &want2.d), noErr);
    EXPECT_EQ(TextOf(&want2.d), "cfol");
}

TEST_F(ObjectTest, RangesResolveTheirBoundariesInTheContainer)
{
    // A boundary relative to the current container, so "folder 2" means the second element of
    // whatever the range is taken from.
    auto boundary = [](DescType cls, DescType form, AEDesc key) {
        return Obj(cls, Special(typeCurrentContainer), form, key);
    };
    EXPECT_EQ(Resolve(Folder(formRange,
                  Range(boundary(cFolder, formAbsolutePosition, Long(2)),
                      boundary(cFolder, formAbsolutePosition, Long(4))))),
        "[beta,Gamma,delta]");
    // The two ends may use different key forms, since each is resolved to a token before the range
    // is formed.
    EXPECT_EQ(Resolve(Folder(formRange,
                  Range(boundary(cFolder, formName, Text("delta")),
                      boundary(cFolder, formAbsolutePosition, Ordinal(kAELast))))),
        "[delta,Epsilon]");
    EXPECT_EQ(Resolve(Obj(cItem, Folder(formName, Text("beta")), formRange,
                  Range(boundary(cItem, formAbsolutePosition, Long(3)),
                      boundary(cItem, formAbsolutePosition, Long(2))))),
        "[two,three]");
    // An absolute boundary that is not an element of the container, and a boundary that fails.
    EXPECT_EQ(ResolveError(Folder(formRange,
                  Range(Folder(formAbsolutePosition, Long(1)),
                      Obj(cItem, Folder(formName, Text("beta")), formAbsolutePosition, Long(1))))),
        errAEImpossibleRange);
    EXPECT_EQ(ResolveError(Folder(formRange,
                  Range(boundary(cFolder, formAbsolutePosition, Long(1)),
                      boundary(cFolder, formAbsolutePosition, Long(9))))),
        errAEIndexTooLarge);
    // The key data of a range has to be a range record; plain text is rejected before any boundary
    // is looked up.
    EXPECT_EQ(ResolveError(Folder(formRange, Text("1 thru 2"))), errAECorruptData);
}

TEST_F(ObjectTest, WhoseClausesSelectMatchingElements)
{
    // Each test runs over all five folders. "Size of Gamma" does not depend on the examined
    // folder: Compare gets it as a specifier and resolves it to 30. In the last case Alpha and
    // Epsilon pass the "or", and Epsilon drops out with its size of 50.
    struct {
        const char* what;
        AEDesc test;
        const char* expected;
    } cases[] = {
        { "name = beta", Cmp(kAEEquals, ItsProp(pName), Text("beta")), "[beta]" },
        { "name begins with G", Cmp(kAEBeginsWith, ItsProp(pName), Text("G")), "[Gamma]" },
        { "name ends with a", Cmp(kAEEndsWith, ItsProp(pName), Text("a")), "[Alpha,beta,Gamma,delta]" },
        { "name contains lt", Cmp(kAEContains, ItsProp(pName), Text("lt")), "[delta]" },
        { "size > 30", Cmp(kAEGreaterThan, ItsProp(pSize), Long(30)), "[delta,Epsilon]" },
        { "size >= 30", Cmp(kAEGreaterThanEquals, ItsProp(pSize), Long(30)), "[Gamma,delta,Epsilon]" },
        { "size < 20", Cmp(kAELessThan, ItsProp(pSize), Long(20)), "[Alpha]" },
        { "size <= 20", Cmp(kAELessThanEquals, ItsProp(pSize), Long(20)), "[Alpha,beta]" },
        { "30 < size, operands swapped", Cmp(kAELessThan, Long(30), ItsProp(pSize)), "[delta,Epsilon]" },
        { "it = delta", Cmp(kAEEquals, Special(typeObjectBeingExamined), Text("delta")), "[delta]" },
        { "size > size of Gamma",
            Cmp(kAEGreaterThan, ItsProp(pSize), Prop(pSize, Folder(formName, Text("Gamma")))),
            "[delta,Epsilon]" },
        { "size > 10 and size < 40",
            Logic(kAEAND,
                { Cmp(kAEGreaterThan, ItsProp(pSize), Long(10)),
                    Cmp(kAELessThan, ItsProp(pSize), Long(40)) }),
            "[beta,Gamma]" },
        { "name = Alpha or size = 50",
            Logic(kAEOR,
                { Cmp(kAEEquals, ItsProp(pName), Text("Alpha")), Cmp(kAEEquals, ItsProp(pSize), Long(50)) }),
            "[Alpha,Epsilon]" },
        { "not size > 10", Logic(kAENOT, { Cmp(kAEGreaterThan, ItsProp(pSize), Long(10)) }), "[Alpha]" },
        { "(begins A or begins E) and not size = 50",
            Logic(kAEAND,
                { Logic(kAEOR,
                      { Cmp(kAEBeginsWith, ItsProp(pName), Text("A")),
                          Cmp(kAEBeginsWith, ItsProp(pName), Text("E")) }),
                    Logic(kAENOT, { Cmp(kAEEquals, ItsProp(pSize), Long(50)) }) }),
            "[Alpha]" },
    };
    for (auto& c : cases)
        EXPECT_EQ(Resolve(Whose(cFolder, Null(), c.test)), c.expected) << c.what;

    // No match is an error and not an empty list.
    EXPECT_EQ(ResolveError(Whose(cFolder, Null(), Cmp(kAEGreaterThan, ItsProp(pSize), Long(100)))),
        errAENoSuchObject);
}

// Matches beta, Gamma, delta and Epsilon, sizes 20 to 50. It is a function because every
// resolution consumes its specifier.
AEDesc BigFolders() { return Whose(cFolder, Null(), Cmp(kAEGreaterThan, ItsProp(pSize), Long(10))); }

TEST_F(ObjectTest, IndexesPickAmongTheMatches)
{
    // Keys count among the matches and not among all folders: 2 gives Gamma, the second match but
    // the third folder.
    struct {
        AEDesc key;
        OSErr err;
        const char* expected;
    } cases[] = {
        { Ordinal(kAEFirst), noErr, "beta" },
        { Ordinal(kAELast), noErr, "Epsilon" },
        { Long(2), noErr, "Gamma" },
        { Long(-1), noErr, "Epsilon" },
        { Long(5), errAEIndexTooLarge, "" }, // four matches
        { Ordinal(kAEAll), noErr, "[beta,Gamma,delta,Epsilon]" },
    };
    for (auto& c : cases) {
        OSErr err = noErr;
        EXPECT_EQ(Resolve(Obj(cFolder, BigFolders(), formAbsolutePosition, c.key), &err), c.expected);
        EXPECT_EQ(err, c.err);
    }
    std::string any = Resolve(Obj(cFolder, BigFolders(), formAbsolutePosition, Ordinal(kAEAny)));
    EXPECT_TRUE(any == "beta" || any == "Gamma" || any == "delta" || any == "Epsilon") << any;
}

TEST_F(ObjectTest, ListsOfContainersMapTheNextLevel)
{
    AEDesc betaOrDelta = Logic(
        kAEOR, { Cmp(kAEEquals, ItsProp(pSize), Long(20)), Cmp(kAEEquals, ItsProp(pSize), Long(40)) });
    AEDesc twoFolders = Whose(cFolder, Null(), betaOrDelta);
    // The copy has to be made now, since twoFolders is consumed by its first use below; folders()
    // then supplies a fresh duplicate for each later specifier.
    Desc keep;
    ASSERT_EQ(AEDuplicateDesc(&twoFolders, &keep.d), noErr);
    auto folders = [&] {
        AEDesc copy;
        AEDuplicateDesc(&keep.d, &copy);
        return copy;
    };
    EXPECT_EQ(Resolve(Prop(pName, BigFolders())), "[beta.pnam,Gamma.pnam,delta.pnam,Epsilon.pnam]");
    // A list as container applies the next level to each member, and the results come back in one
    // list: item 1 of beta and item 1 of delta.
    EXPECT_EQ(Resolve(Obj(cItem, twoFolders, formAbsolutePosition, Long(1))), "[one,four]");
    // A test under a list keeps one inner list per container. In beta, one and two contain an "o"
    // and three does not; in delta, four does.
    EXPECT_EQ(
        Resolve(Whose(cItem, folders(), Cmp(kAEContains, ItsProp(pName), Text("o")))), "[[one,two],[four]]");
    EXPECT_EQ(ResolveError(Whose(cItem, folders(), Cmp(kAEEquals, ItsProp(pName), Text("zzz")))),
        errAENoSuchObject);

    // An index picks among each container's matches; one that has too few fails the whole.
    auto withO = [&] { return Whose(cItem, folders(), Cmp(kAEContains, ItsProp(pName), Text("o"))); };
    EXPECT_EQ(Resolve(Obj(cItem, withO(), formAbsolutePosition, Ordinal(kAELast))), "[two,four]");
    EXPECT_EQ(Resolve(Obj(cItem, withO(), formAbsolutePosition, Ordinal(kAEAll))), "[[one,two],[four]]");
    // beta has two matches but delta only one, so index 2 fails for delta and with it the whole
    // request.
    EXPECT_EQ(ResolveError(Obj(cItem, withO(), formAbsolutePosition, Long(2))), errAEIndexTooLarge);
}

TEST_F(ObjectTest, MarkingCallbacksCollectTheMatches)
{
    EXPECT_EQ(Resolve(BigFolders(), nullptr, kAEIDoMarking), "mark[beta,Gamma,delta,Epsilon]");
    // The indexes number the matches from 1. beta is folder 2, yet its mark gets index 1.
    EXPECT_EQ(model_->markIndexes, (std::vector<long> { 1, 2, 3, 4 }));
    EXPECT_TRUE(model_->adjustCalls.empty());

    // All matches are marked first, then AdjustMarks narrows the set to the one wanted, here with
    // start and stop both 2.
    EXPECT_EQ(Resolve(Obj(cFolder, BigFolders(), formAbsolutePosition, Long(2)), nullptr, kAEIDoMarking),
        "mark[Gamma]");
    EXPECT_EQ(model_->adjustCalls, (std::vector<std::pair<long, long>> { { 2, 2 } }));
    // This fails with a mark token already needed for the matches; TearDown checks that the error
    // path disposed it.
    EXPECT_EQ(ResolveError(Obj(cFolder, BigFolders(), formAbsolutePosition, Long(9)), kAEIDoMarking),
        errAEIndexTooLarge);

    // Marking needs the mark callbacks.
    ASSERT_EQ(
        AESetObjectCallbacks(Compare, Count, DisposeToken, nullptr, nullptr, nullptr, GetErrDesc), noErr);
    EXPECT_EQ(ResolveError(BigFolders(), kAEIDoMarking), errAEEventNotHandled);
    // The same specifier still works without the marking flag, so the missing callbacks matter
    // only to those who ask for marks.
    EXPECT_EQ(Resolve(BigFolders()), "[beta,Gamma,delta,Epsilon]");
}

TEST_F(ObjectTest, DoWhoseHandsTheTestToTheAccessor)
{
    // With this flag the library does not test element by element. It passes the whole test to the
    // accessor as one formWhose key, which the fake copies before it refuses.
    EXPECT_EQ(ResolveError(BigFolders(), kAEIDoWhose), errAEEventNotHandled); // the fake declines
    ASSERT_EQ(model_->whoseKeyData.descriptorType, typeWhoseDescriptor);
    Desc index, test;
    ASSERT_EQ(AEGetKeyDesc(&model_->whoseKeyData, keyAEIndex, typeWildCard, &index.d), noErr);
    EXPECT_EQ(index.d.descriptorType, typeAbsoluteOrdinal);
    // BigFolders has no index around its test, so the key asks for all matches.
    EXPECT_EQ(TextOf(&index.d), "all ");
    ASSERT_EQ(AEGetKeyDesc(&model_->whoseKeyData, keyAETest, typeWildCard, &test.d), noErr);
    EXPECT_EQ(test.d.descriptorType, typeCompDescriptor);
}

TEST_F(ObjectTest, MalformedSpecifiersAndTests)
{
    // Built as a record and then relabelled, since CreateObjSpecifier always writes a desired
    // class. Only the key form is present.
    AEDesc noWant;
    AECreateList(nullptr, 0, true, &noWant);
    AEPutKeyPtr(&noWant, keyAEKeyForm, typeEnumerated, "indx", 4);
    noWant.descriptorType = typeObjectSpecifier;

    // Each round wraps the previous specifier as the container of a new one and consumes it. At
    // 300 levels the nesting has to be refused with an error instead of followed to the bottom.
    AEDesc deep = Null();
    for (int i = 0; i < 300; ++i)
        deep = Obj(cFolder, deep, formAbsolutePosition, Long(1));

    struct {
        const char* what;
        AEDesc spec;
        OSErr err;
    } cases[] = {
        { "text", Text("folder 1"), errAENotAnObjSpec },
        { "no desired class", noWant, errAENotAnObjSpec },
        { "test of text", Whose(cFolder, Null(), Text("size > 1")), errAEBadTestKey },
        { "unknown logical operator",
            Whose(cFolder, Null(), Logic(FourCC("XOR "), { Cmp(kAEEquals, Long(1), Long(1)) })),
            errAENoSuchLogical },
        { "not of two terms",
            Whose(cFolder, Null(),
                Logic(kAENOT, { Cmp(kAEEquals, Long(1), Long(1)), Cmp(kAEEquals, Long(1), Long(1)) })),
            errAEWrongNumberArgs },
        { "and of no terms", Whose(cFolder, Null(), Logic(kAEAND, {})), errAEWrongNumberArgs },
        { "examined object outside a test",
            Obj(cFolder, Special(typeObjectBeingExamined), formAbsolutePosition, Long(1)),
            errAENoSuchObject },
        { "current container outside a range",
            Obj(cFolder, Special(typeCurrentContainer), formAbsolutePosition, Long(1)), errAENoSuchObject },
        { "unknown key form", Folder(FourCC("xxxx"), Long(1)), errAEBadKeyForm },
        { "element of a property",
            Obj(cItem, Prop(pName, Folder(formAbsolutePosition, Long(1))), formAbsolutePosition, Long(1)),
            errAEAccessorNotFound },
        { "300 levels", deep, errAECorruptData },
    };
    for (auto& c : cases)
        EXPECT_EQ(ResolveError(c.spec), c.err) << c.what;
}

TEST_F(ObjectTest, CallbackFailuresBecomeErrors)
{
    // An exception from a callback must not travel out through AEResolve; it has to arrive as an
    // ordinary error code.
    model_->throwInAccessor = true;
    EXPECT_EQ(ResolveError(Folder(formAbsolutePosition, Long(1))), errAEEventNotHandled);
    model_->throwInAccessor = false;

    ASSERT_EQ(AESetObjectCallbacks(nullptr, Count, DisposeToken, nullptr, nullptr, nullptr, nullptr), noErr);
    EXPECT_EQ(ResolveError(BigFolders()), errAEEventNotHandled); // no compare callback
    ASSERT_EQ(
        AESetObjectCallbacks(Compare, nullptr, DisposeToken, nullptr, nullptr, nullptr, nullptr), noErr);
    EXPECT_EQ(ResolveError(BigFolders()), errAEEventNotHandled); // no count callback

    // An accessor installed for the class goes before the wildcard one.
    OSLAccessorUPP refuseItems = [](DescType, const AEDesc*, DescType, DescType, const AEDesc*, AEDesc*,
                                     SRefCon) -> OSErr { return errAECantHandleClass; };
    ASSERT_EQ(AEInstallObjectAccessor(cItem, typeObjectToken, refuseItems, 0, false), noErr);
    // The folder level still goes through the wildcard accessor; only the item level meets the
    // refusing one.
    EXPECT_EQ(ResolveError(Obj(cItem, Folder(formAbsolutePosition, Long(2)), formAbsolutePosition, Long(1))),
        errAECantHandleClass);
    OSLAccessorUPP found = nullptr;
    ASSERT_EQ(AEGetObjectAccessor(cItem, typeObjectToken, &found, nullptr, false), noErr);
    EXPECT_EQ(found, refuseItems);

    // Removes the accessor for the application only, so the very first level of a specifier has
    // nobody to ask. A second removal finds nothing and reports that.
    ASSERT_EQ(AERemoveObjectAccessor(typeWildCard, typeNull, Accessor, false), noErr);
    EXPECT_EQ(ResolveError(Folder(formAbsolutePosition, Long(1))), errAEAccessorNotFound);
    EXPECT_EQ(AERemoveObjectAccessor(typeWildCard, typeNull, nullptr, false), errAEHandlerNotFound);
}

TEST_F(ObjectTest, TokenTableHandsOutGenerationCheckedIDs)
{
    int a = 0, b = 0;
    qb::ae::TokenID idA = qb::ae::RegisterTokenObject(&a);
    // Zero is kept free as "no object"; the last check of this test looks it up and gets null.
    ASSERT_NE(idA, 0u);
    EXPECT_EQ(qb::ae::RegisterTokenObject(&a), idA); // one ID per object
    EXPECT_EQ(qb::ae::LookupTokenObject(idA), &a);

    Desc token;
    ASSERT_EQ(qb::ae::MakeTokenDesc(&a, &token.d), noErr);
    EXPECT_EQ(token.d.descriptorType, typeObjectToken);
    EXPECT_EQ(DataOf(&token.d), BE32(idA)); // the ID, never the address
    EXPECT_EQ(qb::ae::TokenDescObject(&token.d), &a);

    qb::ae::ForgetTokenObject(&a);
    EXPECT_EQ(qb::ae::LookupTokenObject(idA), nullptr);
    EXPECT_EQ(qb::ae::TokenDescObject(&token.d), nullptr);

    // The slot comes back with a new generation: the old ID still finds nothing.
    std::vector<int> many(200);
    std::vector<qb::ae::TokenID> ids;
    for (int& m : many)
        ids.push_back(qb::ae::RegisterTokenObject(&m));
    qb::ae::TokenID idB = qb::ae::RegisterTokenObject(&b);
    EXPECT_EQ(qb::ae::LookupTokenObject(idA), nullptr);
    EXPECT_EQ(qb::ae::LookupTokenObject(idB), &b);
    // The objects are locals, so they must leave the table before the test ends; TearDown also
    // compares the count with the baseline.
    for (int& m : many)
        qb::ae::ForgetTokenObject(&m);
    qb::ae::ForgetTokenObject(&b);
    for (qb::ae::TokenID id : ids)
        EXPECT_EQ(qb::ae::LookupTokenObject(id), nullptr);

    // A token has to hold exactly four bytes. Eight bytes under the right type must give null and
    // not an ID read from the first half.
    Desc wrongSize;
    ASSERT_EQ(AECreateDesc(typeObjectToken, "abcdefgh", 8, &wrongSize.d), noErr);
    EXPECT_EQ(qb::ae::TokenDescObject(&wrongSize.d), nullptr);
    EXPECT_EQ(qb::ae::LookupTokenObject(0), nullptr);
}

} // namespace
