#pragma once

#include <QString>

namespace tav::platform {

// A shared library opened while the program runs rather than at its start, kept open until the
// process ends (objects and threads it made may outlive any owner).
class TSharedLibrary {
public:
    // Opens `fileName`: a bare name is looked up as the dynamic loader looks up the program's own
    // libraries (its run path included). On failure Error() says why.
    explicit TSharedLibrary(const QString& fileName);

    bool IsOpen() const { return FHandle != nullptr; }
    const QString& Error() const { return FError; }
    // The address of the function `name`; null (and Error() set) when the library has none.
    void* Find(const char* name);
    // Sets `function` to the function `name`; false (Error() set) when the library has none.
    template <typename F>
    bool Find(F& function, const char* name) {
        function = reinterpret_cast<F>(Find(name));
        return function != nullptr;
    }

private:
    QString FFileName;
    void* FHandle = nullptr;
    QString FError;
};

} // namespace tav::platform
