// A script context's host that asks nothing of a view: the benchmarks run contexts on their own.
#pragma once
#include <cstdint>
#include "xdomjs/script_host.h"

namespace bench {

class null_script_host : public qjs::script_host {
 public:
  html::view* host_view() override { return nullptr; }
  void request_job_pump() override {}
  void request_timer(uint64_t) override {}
  void request_animation_frame() override {}
  bool load_script(const tool::string&, tool::array<uint8_t>&) override { return false; }
};

}  // namespace bench
