#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <mutex>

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

// A library's function table (`TFunctions`, a struct of function pointers whose types the library's
// headers give), filled from the library opened at run time: all or none, so that a missing function
// leaves no half-usable table behind.
template <class TFunctions>
class TLibraryFunctions : public TFunctions {
public:
    TLibraryFunctions(const TLibraryFunctions&) = delete;
    TLibraryFunctions& operator=(const TLibraryFunctions&) = delete;

    bool IsLoaded() const { return FLoaded; }
    const QString& Error() const { return FError; }

protected:
    // Opens `fileName` (kept open until the process ends) and has `findAll(library, table)` look up
    // every function; on failure nothing is set and Error() says why.
    TLibraryFunctions(const QString& fileName,
                      const std::function<bool(TSharedLibrary&, TFunctions&)>& findAll) {
        TSharedLibrary library(fileName);
        if (findAll(library, *this)) {
            FLoaded = true;
            return;
        }
        FError = library.Error();
        static_cast<TFunctions&>(*this) = {}; // none of the functions found so far
    }

private:
    bool FLoaded = false;
    QString FError;
};

// The process's one table of a library, made at the first Get(), from any thread; later calls get
// the same one, loaded or not. A library called on hot paths keeps the reference Get() gives in a
// function-local static, which costs only its guard's read from then on. SetFile names another file before
// that (tests of a library that cannot be loaded).
template <class TLibrary>
class TProcessLibrary {
public:
    explicit TProcessLibrary(const char* fileName) : FFileName(QString::fromLatin1(fileName)) {}

    void SetFile(const QString& fileName) { FFileName = fileName; }
    // `opened` runs once, right after the library was opened (or failed to be): its set-up or the
    // log line of its failure.
    const TLibrary& Get(const std::function<void(const TLibrary&)>& opened = {}) {
        std::call_once(FOnce, [this, &opened] {
            FLibrary = std::make_unique<TLibrary>(FFileName);
            if (opened)
                opened(*FLibrary);
        });
        return *FLibrary;
    }
    const QString& FileName() const { return FFileName; }

private:
    QString FFileName;
    std::once_flag FOnce;
    std::unique_ptr<TLibrary> FLibrary;
};

} // namespace tav::platform
