#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kiso::platform {

// Where the interpreter's trace lines go. Nothing is traced without a sink.
class ITraceSink {
  public:
    virtual ~ITraceSink() = default;
    // One line of Shift-JIS text, without a line break.
    virtual void Trace(std::string_view line) = 0;
};

// Writes each line as UTF-8 to a file, one line each.
class TFileTraceSink : public ITraceSink {
  public:
    // Raises EKisoError naming the file when it cannot be created.
    explicit TFileTraceSink(const std::string& path);
    ~TFileTraceSink() override;
    TFileTraceSink(const TFileTraceSink&) = delete;
    TFileTraceSink& operator=(const TFileTraceSink&) = delete;

    void Trace(std::string_view line) override;

  private:
    std::FILE* file_;
};

// Keeps the lines in memory: tests.
class TMemoryTraceSink : public ITraceSink {
  public:
    void Trace(std::string_view line) override { lines_.emplace_back(line); }
    const std::vector<std::string>& Lines() const { return lines_; }

  private:
    std::vector<std::string> lines_;
};

// The sink for a run: the file given on the command line, else the file named by the environment
// variable KISO_TRACE, else none.
std::unique_ptr<ITraceSink> OpenTraceSink(const std::string& command_line_path);

}  // namespace kiso::platform
