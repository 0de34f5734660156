# The wall-clock timing of whole runs, for the bench scripts, which source
# it. The figures are in ns.

# Usage: time_run COMMAND... ; runs COMMAND once, with the redirections
# given to the call, and sets elapsed to its wall time.
time_run() {
  start=$(date +%s%N)
  "$@"
  end=$(date +%s%N)
  elapsed=$((end - start))
}

# Usage: best_of RUNS COMMAND_LINE ; runs the shell command line, its
# redirections made afresh each time, RUNS times and sets best to the
# shortest wall time.
best_of() {
  best=
  run=0
  while [ "$run" -lt "$1" ]; do
    time_run eval "$2"
    if [ -z "$best" ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
    run=$((run + 1))
  done
}
