// tessmark.merge's iterator: the host kit's Merge running on a thread of its
// own, its results handed to Python one Document at a time, in record order.
#ifndef TESSMARK_PYTHON_MERGERUN_H
#define TESSMARK_PYTHON_MERGERUN_H

#include "Engine.h"

#include <tessmark/TessmarkHost.h>

#include <pybind11/pybind11.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace tessmark::python {

/// A records file that is not well-formed or not a records file ("FILE:LINE:COLUMN: cause").
struct MergeSourceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class MergeRun {
public:
    /// Starts merging the records of `source` (pulled on the merge's
    /// threads) with `options`.
    MergeRun(MergeOptions options, MergeSource source);
    /// Stops the merge (see Close).
    ~MergeRun();
    MergeRun(const MergeRun&) = delete;
    MergeRun& operator=(const MergeRun&) = delete;

    /// The next record's Document; raises StopIteration after the last, and
    /// TessmarkError for a record that failed (which ends the merge).
    pybind11::object Next();
    /// Stops the merge: records not yet delivered are dropped. Waits for the
    /// merge's threads, except on one of them (the interpreter's collector may
    /// drop the last reference to the iterator there), where they finish on
    /// their own.
    void Close();

private:
    // What the merge's threads share with the iterator; it lives as long as
    // either of them.
    struct State {
        MergeOptions options;
        MergeSource source; // may hold Python objects: see PythonRecords
        std::mutex lock;
        std::condition_variable changed;
        std::deque<MergeResult> ready;
        std::size_t capacity = 0;
        bool finished = false; // the merge returned
        bool closed = false;   // no more results are wanted
        HRESULT failure = S_OK;
        std::exception_ptr raised;

        bool Deliver(MergeResult& result);
        void Run();
    };

    std::shared_ptr<State> state_;
    std::thread runner_;
};

/// The records of a Python iterable of mappings, converted a few at a time
/// under the interpreter lock, on whichever merge thread asks.
MergeSource PythonRecords(pybind11::iterator records);
/// The records of a records file, read as a stream without the interpreter
/// lock; each record's text is parsed on the thread that renders it, in the
/// prepare step this sets in `options`.
MergeSource RecordsFile(const std::string& path, MergeOptions& options);

} // namespace tessmark::python

#endif // TESSMARK_PYTHON_MERGERUN_H
