#pragma once
// Job preparation: one line of the expanded list -> the move buffer of single-axis
// pulse counts, pauses and spindle/coolant codes the machine can run.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo {

class MachineSettings;

// A line that cannot be turned into moves for a reason other than a number that
// does not convert (that is a ConversionError), e.g. a radius too large to trace.
class JobPreparationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fills buffer (after clearing it) with the moves of one line. Lines added before
// a failing conversion stay in the buffer; the error is thrown to the caller.
void prepareLine(std::string_view line, const MachineSettings& settings,
                 std::vector<std::string>& buffer);

} // namespace tarvelo
