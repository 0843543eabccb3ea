// A host for test programs under node that only need the frame's output: standard
// streams that are not terminals, and no input. Linked in with --pre-js.
Module.host = {
  isTerminal: () => false,
  read: (size, deliver) => deliver(new Uint8Array(0)),
  waitForKey: (done) => done(),
  write: (stream, bytes) => {
    require('fs').writeSync(stream, bytes);
    return 0;
  },
  resume: (wakeUp, value) => wakeUp(value),
};
