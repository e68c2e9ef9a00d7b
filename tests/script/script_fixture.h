/*
 * Stands in for the engine around the script interpreter so scripts can be run and watched frame
 * by frame. `FakeHost` keeps a clock that moves only when a test moves it, records message boxes
 * and answers them from a queue, and holds the timer event queue and a table of component names.
 * `FakePages` serves pages from a map, counts every read and keeps the save and load requests.
 * `CallParamHost` gives the variable store the current call's result and arguments through the
 * `TCallMan` it points to. `ScriptTest` wires these four together into one store and one
 * interpreter, and `Tick` advances the clock before each run.
 */
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "display/baselist.h"
#include "display/timerlist.h"
#include "expr/paramhost.h"
#include "expr/store.h"
#include "expr/sysfuncs.h"
#include "platform/trace.h"
#include "script/callman.h"
#include "script/scripthost.h"

namespace kiso::test {

// The engine as far as the interpreter sees it: a virtual clock, a queue, recorded messages.
class FakeHost : public IScriptHost {
  public:
    int32_t TickCount() override { return tick; }
    int32_t FrameDelta() override { return delta; }
    bool Terminating() override { return terminating; }
    void SetTerminating(bool t) override { terminating = t; }
    void PostClose() override { ++close_requests; }
    void SetTitle(std::string_view t) override { title = t; }
    platform::ITraceSink* TraceSink() override { return &trace; }
    // Keeps only the text; the caption, icon and buttons are ignored. The answer is the next
    // queued one, or Ok once the queue is empty.
    TMsgAnswer ShowMessage(std::string_view text, std::string_view, TMsgIcon,
                           TMsgButtons) override {
        messages.emplace_back(text);
        return answers.empty() ? TMsgAnswer::Ok : Next();
    }
    TTimerList& Events() override { return events; }
    std::string SaveFilePath() override { return save_path; }
    std::string ComponentName(int32_t handle) override {
        auto found = components.find(handle);
        return found == components.end() ? std::string() : found->second;
    }
    // A linear search that returns the first handle with that name, or 0 when there is none.
    int32_t FindComponent(std::string_view name) override {
        for (const auto& [handle, n] : components)
            if (n == name) return handle;
        return 0;
    }
    void ResetWorld() override { ++world_resets; }
    TKisoBaseList* Bases() override { return bases.get(); }

    // Called only when `answers` is non-empty, and removes the answer it returns.
    TMsgAnswer Next() {
        TMsgAnswer a = answers.front();
        answers.erase(answers.begin());
        return a;
    }

    int32_t tick = 0;
    int32_t delta = 15;
    bool terminating = false;
    int close_requests = 0;
    int world_resets = 0;
    std::string title;
    platform::TMemoryTraceSink trace;
    std::vector<std::string> messages;
    std::vector<TMsgAnswer> answers;
    TTimerList events;
    std::string save_path = "/nonexistent/save.dat";
    std::map<int32_t, std::string> components;
    std::unique_ptr<TKisoBaseList> bases = std::make_unique<TKisoBaseList>();
};

// Pages held in memory; counts the reads so that the cache can be watched.
class FakePages : public IPageSource {
  public:
    bool EnsureFile(std::string_view name) override { return files.contains(std::string(name)); }
    // The read is counted before the lookup, so a read of a missing page is counted too, and then
    // it throws.
    std::string ReadFile(std::string_view name) override {
        ++reads[std::string(name)];
        auto found = files.find(std::string(name));
        if (found == files.end()) throw EKisoError(std::string(name) + ":missing");
        return found->second;
    }
    void RequestSave(TSaveRequest r) override { saves.push_back(std::move(r)); }
    void RequestLoad(int32_t slot) override { loads.push_back(slot); }

    std::map<std::string, std::string> files;
    std::map<std::string, int> reads;
    std::vector<TSaveRequest> saves;
    std::vector<int32_t> loads;
};

// The store's view of the running call: @Result and the arguments.
class CallParamHost : public TParamHost {
  public:
    // Each accessor falls back to an empty value while `cm` is null, as it is during
    // `NewInterpreter`.
    TCustomParam* ResultValue() override { return cm ? cm->CurrentResult() : nullptr; }
    int32_t ParamCount() override { return cm ? cm->ArgCount() : 0; }
    std::string ParamStr(int32_t i) override { return cm ? cm->Arg(i) : std::string(); }
    std::string Sender() override { return cm ? cm->SenderName() : std::string(); }
    int32_t TickCount() override { return host ? host->tick : 0; }
    TCallMan* cm = nullptr;
    FakeHost* host = nullptr;
};

// An interpreter over in-memory pages, ticked by hand.
class ScriptTest : public ::testing::Test {
  protected:
    ScriptTest() { NewInterpreter(); }

    // A fresh interpreter over the same host, pages and store.
    void NewInterpreter() {
        // The pointer is cleared before the old interpreter is destroyed, so the store never
        // reaches a freed `TCallMan` in between.
        param_host.cm = nullptr;
        cm.reset();
        cm = std::make_unique<TCallMan>(TScriptEnv{params, funcs, host, pages});
        param_host.cm = cm.get();
        param_host.host = &host;
    }

    // One frame: the clock advances by the delta, then the interpreter runs.
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            host.tick += host.delta;
            cm->Run();
        }
    }
    void StartAt(const std::string& page) { cm->Start(page); }

    int32_t Int(const std::string& name) {
        TParamCollectionItem* v = params.Find(name);
        return v ? v->GetInt() : -999999;
    }
    std::string Str(const std::string& name) {
        TParamCollectionItem* v = params.Find(name);
        return v ? v->GetStr() : "<none>";
    }
    // Declares a global integer.
    void Global(const std::string& name, int32_t value = 0) {
        bool created = false;
        params.Declare(name, PT_INT, vsGlobal, created).SetInt(value);
    }
    // Queues a handler call for the interpreter's next run.
    void Post(const std::string& handler, int32_t component = 0,
              std::vector<std::string> args = {}) {
        host.events.Add(component, handler, std::move(args), 0);
    }

    FakeHost host;
    FakePages pages;
    CallParamHost param_host;
    // Declared after `param_host`, since members are built in declaration order and the store is
    // built on it.
    TParamCollection params{param_host};
    TSysFuncMan funcs;
    std::unique_ptr<TCallMan> cm;
};

}  // namespace kiso::test
