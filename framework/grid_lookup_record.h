#pragma once
// The labels the components look up in the grid table while a run is set
// up (modelobject::FindGridIndex, which GetGridIndex, fq::RequiredGrid and
// fq::OptionalGrid end in): the application keeps one alive for its set-up
// and checks the docs' grid contracts against it. Without one, a look-up
// costs a test of one pointer.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace fq {

class grid_lookup_record {
public:
    // Records from here on, in place of any record alive before it.
    grid_lookup_record();
    // The record alive before it records again.
    ~grid_lookup_record();
    grid_lookup_record(const grid_lookup_record&) = delete;
    grid_lookup_record& operator=(const grid_lookup_record&) = delete;

    // The labels looked up since the last call, in look-up order.
    std::vector<std::string> Take();

private:
    friend void NoteGridLookUp(const std::string& label);

    std::mutex lock_;  // set-up code may look up from parallel loops
    std::vector<std::string> labels_;
    grid_lookup_record* outer_ = nullptr;
};

// Adds label to the record alive, if any.
void NoteGridLookUp(const std::string& label);

}  // namespace fq
