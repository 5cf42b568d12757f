#include "MergeRun.h"

#include "Errors.h"
#include "PythonText.h"
#include "RecordsReader.h"

#include <optional>
#include <stdexcept>
#include <utility>

namespace py = pybind11;

namespace tessmark::python {
namespace {

// Records converted per visit under the interpreter lock: taking the lock
// costs more than converting a small record.
constexpr std::size_t kRecordsPerVisit = 16;

// True on the threads of a merge that pull records from Python. A Python
// reference dropped there (by the cyclic collector while a record is
// converted, or by the last copy of a raised Python error) can end an
// iterator's life on that thread, which then must not wait for the merge.
thread_local bool onMergeThread = false;

// The state of PythonRecords' source; the merge calls it on one thread at a time.
struct PythonRecordState {
    py::iterator records;
    std::deque<MergeRecord> converted;
    std::exception_ptr raised; // raised after the records converted before it
    bool exhausted = false;

    PythonRecordState() = default;
    PythonRecordState(const PythonRecordState&) = delete;
    PythonRecordState& operator=(const PythonRecordState&) = delete;
    // The last holder may be a merge thread finishing on its own: the
    // iterator's reference goes under the interpreter lock (and is left to
    // the process when the interpreter is already gone).
    ~PythonRecordState() {
        if (!Py_IsInitialized()) {
            records.release();
            return;
        }
        py::gil_scoped_acquire held;
        records = py::iterator();
        converted.clear();
        raised = nullptr;
    }
};

void FillFromPython(PythonRecordState& state) {
    py::gil_scoped_acquire held;
    try {
        for (std::size_t i = 0; i < kRecordsPerVisit; ++i) {
            PyObject* item = PyIter_Next(state.records.ptr());
            if (!item) {
                if (PyErr_Occurred())
                    throw py::error_already_set();
                state.exhausted = true;
                return;
            }
            const py::object record = py::reinterpret_steal<py::object>(item);
            MergeRecord converted;
            for (auto& [stream, documents] : StreamsFromPython(record, "a record"))
                converted.streams.emplace_back(stream, std::move(documents));
            state.converted.push_back(std::move(converted));
        }
    } catch (...) {
        state.raised = std::current_exception();
        state.exhausted = true;
    }
}

} // namespace

MergeSource PythonRecords(py::iterator records) {
    auto state = std::make_shared<PythonRecordState>();
    state->records = std::move(records);
    return [state](MergeRecord& record) {
        onMergeThread = true; // for the rest of this thread's life
        if (state->converted.empty() && !state->exhausted)
            FillFromPython(*state);
        if (state->converted.empty()) {
            if (state->raised)
                std::rethrow_exception(std::exchange(state->raised, nullptr));
            return false;
        }
        record = std::move(state->converted.front());
        state->converted.pop_front();
        return true;
    };
}

MergeSource RecordsFile(const std::string& path, MergeOptions& options) {
    auto reader = std::make_shared<cli::RecordsReader>(path);
    if (!reader->Error().empty())
        throw std::runtime_error(reader->Error());
    options.prepare = [](MergeRecord& record) {
        try {
            cli::RecordsReader::Prepare(record);
        } catch (const std::runtime_error& error) {
            throw MergeSourceError(error.what());
        }
    };
    return [reader](MergeRecord& record) {
        try {
            return reader->Next(record);
        } catch (const std::runtime_error& error) {
            // Told in Python as the module's failures are, with the file's place.
            throw MergeSourceError(error.what());
        }
    };
}

MergeRun::MergeRun(MergeOptions options, MergeSource source) : state_(std::make_shared<State>()) {
    state_->options = std::move(options);
    state_->source = std::move(source);
    const unsigned threads =
        state_->options.threads ? state_->options.threads : std::thread::hardware_concurrency();
    state_->capacity = std::size_t{4} * (threads ? threads : 1);
    runner_ = std::thread([state = state_] { state->Run(); });
}

MergeRun::~MergeRun() {
    Close();
}

void MergeRun::Close() {
    {
        const std::lock_guard guard(state_->lock);
        state_->closed = true;
        state_->ready.clear();
    }
    state_->changed.notify_all();
    if (!runner_.joinable())
        return;
    if (onMergeThread) {
        runner_.detach(); // it holds the state, and ends once the merge has stopped
        return;
    }
    // The merge's threads may be waiting for the interpreter lock to pull a
    // record: let them have it while they wind down.
    py::gil_scoped_release released;
    runner_.join();
}

bool MergeRun::State::Deliver(MergeResult& result) {
    std::unique_lock guard(lock);
    changed.wait(guard, [&] { return closed || ready.size() < capacity; });
    if (closed)
        return false;
    ready.push_back(std::move(result));
    changed.notify_all();
    return true;
}

void MergeRun::State::Run() {
    onMergeThread = true;
    HRESULT outcome = S_OK;
    std::exception_ptr problem;
    try {
        outcome = Merge(LoadedModule(), options, source, [this](MergeResult& result) {
                      return Deliver(result);
                  }).hr;
    } catch (...) {
        problem = std::current_exception();
    }
    const std::lock_guard guard(lock);
    failure = outcome;
    raised = problem;
    finished = true;
    changed.notify_all();
}

py::object MergeRun::Next() {
    std::optional<MergeResult> result;
    HRESULT failure = S_OK;
    std::exception_ptr raised;
    {
        py::gil_scoped_release released;
        State& state = *state_;
        std::unique_lock guard(state.lock);
        state.changed.wait(guard,
                           [&] { return state.closed || !state.ready.empty() || state.finished; });
        if (!state.ready.empty()) {
            result.emplace(std::move(state.ready.front()));
            state.ready.pop_front();
            state.changed.notify_all();
        } else {
            // Past the last result: how the merge ended, told once.
            failure = std::exchange(state.failure, S_OK);
            raised = std::exchange(state.raised, nullptr);
            state.closed = true;
        }
    }
    if (!result) {
        if (raised) {
            try {
                std::rethrow_exception(raised);
            } catch (const MergeSourceError& error) {
                RaiseTessmarkError(E_FAIL, error.what());
            }
        }
        if (Failed(failure))
            RaiseTessmarkError(failure, "the merge could not start");
        throw py::stop_iteration();
    }
    if (Failed(result->hr)) {
        Close();
        RaiseTessmarkError(result->hr,
                           "record " + std::to_string(result->number) + ": the resolution failed");
    }
    if (!result->beganOutput) {
        Close();
        RaiseTessmarkError(S_FALSE, "the template is not tagged text: it is not well-formed XML");
    }
    return py::cast(MakeDocument(result->calls));
}

} // namespace tessmark::python
