// Drawing environments: links of a chain that set drawing state for a pane and undo it. The
// chain is applied when the pane is prepared and restored when another view is prepared, and
// applied again around each drawing of the pane. Each link owns its successor.
#pragma once

class CPane;
struct Rect;

class CEnvirons {
public:
    CEnvirons() = default;
    CEnvirons(const CEnvirons& other); // duplicates the rest of the chain
    CEnvirons& operator=(const CEnvirons&) = delete;
    virtual ~CEnvirons(); // deletes the rest of the chain

    virtual CEnvirons* Duplicate();
    virtual void ApplySettings() { }
    virtual void RestoreSettings() { }
    virtual void ApplyDrawSettings(CPane*, const Rect*) { }
    virtual void RestoreDrawSettings(CPane*, const Rect*) { }
    // Head to end for applying, end back to head for restoring.
    virtual void ApplyChain();
    virtual void RestoreChain();
    virtual void ApplyDrawChain(CPane* pane, const Rect* area);
    virtual void RestoreDrawChain(CPane* pane, const Rect* area);
    virtual void AppendEnvironment(CEnvirons* environment);
    virtual void EmptyEnvHookA() { }
    virtual void EmptyEnvHookB() { }

    CEnvirons* GetNext() const { return itsNext; }

protected:
    CEnvirons* itsNext = nullptr;
};

// The plain environment: the pen is reset when the pane is prepared.
class CEnvironment : public CEnvirons {
public:
    CEnvirons* Duplicate() override;
    void ApplySettings() override;
};
