# What a transcript case may leave in its run directory: the files it
# expects there afterwards (CASE.files/) and those its setup put there
# (CASE.setup/). Sourced by the transcript runner and the fault sweep.

# unexpected_files CASE_BASE RUN_DIR: every entry under RUN_DIR that the
# case does not allow, as a path relative to RUN_DIR ended by a NUL.
unexpected_files() {
  local case_base=$1 run_dir=$2 source_dir entry
  local -A allowed=()
  for source_dir in "$case_base.files" "$case_base.setup"; do
    [[ -d "$source_dir" ]] || continue
    while IFS= read -r -d '' entry; do
      allowed["${entry#./}"]=1
    done < <(cd "$source_dir" && find . -mindepth 1 -print0)
  done
  while IFS= read -r -d '' entry; do
    entry=${entry#./}
    [[ -n "${allowed[$entry]:-}" ]] || printf '%s\0' "$entry"
  done < <(cd "$run_dir" && find . -mindepth 1 -print0)
}
