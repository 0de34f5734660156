# Sourced by the benchmark scripts. enter_scratch_directory NAME makes a fresh
# directory for the run's files, enters it and removes it when the script
# ends, whatever way it ends.
enter_scratch_directory() {
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  cd "$scratch"
}
