#ifndef TARNWICK_POLL_H
#define TARNWICK_POLL_H

namespace tarnwick {

// Lets a long validation be stopped from outside: the reader's handler calls
// check() once every kPollInterval events, and check() throws to stop.
class Poll {
 public:
  virtual ~Poll() {}
  virtual void check() = 0;
};
const unsigned kPollInterval = 1 << 14;

}  // namespace tarnwick

#endif  // TARNWICK_POLL_H
