#!/usr/bin/env bash
# The fault sweep: every transcript is run with the Nth call of the storage
# layer's file system failing, for N = 1, 2, ... until a run injects
# nothing, each run in a fresh directory.
#
#   run_fault_sweep.sh [-j JOBS] [-m memory|disk|both] [-n MOST] SESSION [CASE.gw ...]
#
# SESSION is the fault_sweep_session program (build it with sanitizers: a
# leak or a sanitizer report fails the run). Without cases, every transcript
# under tests/transcripts. The modes: "memory" runs with the normal
# in-memory limit, "disk" with every array but single values on file (cases
# that show the in-memory storage are left out there). With MOST, a case
# whose calls are more than MOST is swept at MOST calls evenly spread, from
# a start that differs per case (a sample: the full sweep of the longest
# cases takes hours); the run past the last call is always made.
# Cases with program arguments are left out: this session takes none.
#
# A run passes when:
#  - it ends with the case's exit status and no sanitizer report on
#    standard error; once the fault is in, the status may also be 1 (the
#    fault's report) or 3 after a floating-point error (a later statement
#    traps on the values that the failed one did not make);
#  - it leaves no file in its directory beyond the case's setup and expected
#    files, except the one file whose removal was the failing call;
#  - its standard output is the expected one, or shows the fault: then the
#    first report that the expected output does not hold at that place is an
#    "ERROR ON LINE n:" of the unit in hand with a "Memory overflow file
#    for ..." message, and every byte printed before it is the expected
#    output's, but for the line ends just before the report: the failed
#    unit closes its lines early ("print:" ends its line before the report,
#    a root finder that stops ends its iteration lines with an empty line).
#    A display of an array stops where its elements could not be read, so
#    the report may begin in the middle of a line;
#  - a call that failed while an error of its unit was already set leaves
#    that error's report, the first error winning: the output is the
#    expected one up to the end of that report;
#  - an unchanged output comes from a failing call that loses nothing (a
#    close, whose stream is closed anyway, or a removal, which is not
#    reported), from a call made while an earlier error was set, from a
#    call of a worker thread of the matrix product when a floating-point
#    trap in another worker ended the run before the failure could be
#    reported, or from a read or an open in a statement that then traps:
#    the product reads ahead of the written order (in a worker, or in its
#    search for the first fault), and a statement computed in one pass
#    gives the pass up at a failed read or open and meets the failure only
#    where its operators, one at a time, read that element or open that
#    operand, which an operator before them that traps never lets them
#    reach;
#  - a call of a unit that the expected output reports with a storage
#    error anyway (a case that replaces or cuts short a file behind the
#    program's back) gives that same report: the output is the expected
#    one up to the end of it, and may differ after it, where the unit did
#    less than it should have;
#  - the run past the last call injects nothing, and every run before it
#    injects its fault (but one that a trap ended first, as the product's
#    workers may still make calls when another one traps).
# Standard error and the history file are not compared: after the fault the
# run takes a course of its own.
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../case_files.sh"
transcripts="$(cd "$here/../transcripts" && pwd)"
# The runs make and remove hundreds of thousands of overflow files: in a
# memory-backed directory they take a sixth of the time they take on disk.
scratch=${TMPDIR:-/dev/shm}
[[ -d $scratch && -w $scratch ]] || scratch=/tmp

usage() {
  sed -n '6p' "$0" >&2
  exit 2
}

# run_one SESSION CASE.gw MODE N COUNT: one run, one result line on stdout;
# from N = COUNT + 1 on, runs until one injects nothing.
run_one() {
  local nth=$4
  while run_at "$1" "$2" "$3" "$nth" "$5"; do nth=$((nth + 1)); done
}

# One run; succeeds when a run past the count injected its fault, which a
# run that ends on a trap may do (the product's workers may still make
# calls when another one traps), so that the next call is to be tried.
run_at() {
  local session=$1 script=$2 mode=$3 nth=$4 count=$5
  local case_base=${script%.gw}
  local name="${script#"$transcripts"/} $mode $nth"
  local work
  work=$(mktemp -d "$scratch/gridwork-sweep.XXXXXX")
  local run_dir="$work/run"
  mkdir "$run_dir"
  [[ -d "$case_base.setup" ]] && cp -a "$case_base.setup/." "$run_dir/"

  local disk=()
  [[ $mode == disk ]] && disk=(disk)
  (cd "$run_dir" && exec timeout 300 "$session" "$work/report" "$nth" "${disk[@]}" \
     < "$script" > "$work/stdout" 2> "$work/stderr")
  local status=$?

  local verdict kind
  verdict=$(check_run "$case_base" "$work" "$status" "$nth" "$count")
  kind=$(awk '$1 == "injected" { print $2 }' "$work/report")
  rm -rf "$work"
  if [[ -n $verdict ]]; then
    echo "FAIL $name: $verdict"
    return 1
  fi
  echo "ok $name ${kind:-none}"
  (( nth > count )) && [[ -n $kind ]]
}

# Prints nothing when the run passes, else why it failed.
check_run() {
  local case_base=$1 work=$2 status=$3 nth=$4 count=$5
  local out="$work/stdout" expected="$case_base.out"

  local kind="" line="" pending="" worker="" trap_line=""
  read -r _ kind line pending worker < <(grep '^injected ' "$work/report")
  read -r _ trap_line < <(grep '^trapped ' "$work/report")
  local expected_status=0
  [[ -f "$case_base.code" ]] && expected_status=$(tr -d '[:space:]' < "$case_base.code")
  # Where the run ends on a trap while the product's workers still make
  # calls, the count of calls made before the end varies.
  local trapped=0
  [[ $status == 3 && $expected_status == 3 ]] && trapped=1
  if (( nth > count )); then
    if [[ -n $kind && $trapped == 0 ]]; then
      echo "call $nth is past the $count calls but was injected"
      return
    fi
  elif [[ -z $kind && $trapped == 0 ]]; then
    echo "nothing injected at call $nth of $count"
    return
  fi

  if grep -qE 'Sanitizer|runtime error:' "$work/stderr"; then
    echo "sanitizer report: $(grep -m1 -E 'Sanitizer|runtime error:' "$work/stderr")"
    return
  fi
  if [[ $status != "$expected_status" ]] && ! ends_by_fault "$work" "$status" "$kind"; then
    echo "exit status $status, expected $expected_status"
    return
  fi

  local left
  left=$(files_left "$case_base" "$work/run" "$kind")
  [[ -n $left ]] && { echo "left $left"; return; }

  local same
  same=$(common_prefix "$out" "$expected")
  if cmp -s "$out" "$expected"; then
    if [[ -n $kind && $kind != close && $kind != remove && $pending != 1 ]] &&
       ! [[ $worker == 1 && $status == 3 ]] &&
       ! [[ ($kind == read || $kind == open) && $status == 3 && $trap_line == "$line" ]] &&
       ! storage_report_on "$expected" "$line"; then
      echo "the failed $kind on line $line left no trace in the output"
    fi
    return
  fi
  if [[ -z $kind || $kind == remove ]]; then
    echo "output differs with ${kind:-no} fault from byte $((same + 1))"
    return
  fi
  storage_report_on "$expected" "$line" "$same" && return

  local at number end message
  if [[ $pending == 1 ]]; then
    while read -r at number end message; do
      (( end <= same )) && [[ $number == "$line" ]] && return
    done < <(reports "$out")
    echo "the failed $kind on line $line came while an error was set; the output changed before its report, from byte $((same + 1))"
    return
  fi
  while read -r at number end message; do
    (( end > same )) && break
  done < <(reports "$out")
  if [[ -z ${end:-} ]] || (( end <= same )); then
    echo "no new error report for the failed $kind on line $line; the output differs from byte $((same + 1))"
    return
  fi
  local kept=$at
  while (( kept > same )) && [[ $(tail -c +"$kept" "$out" | head -c 1) == "" ]]; do kept=$((kept - 1)); done
  if (( kept > same )); then
    echo "the failed $kind on line $line changed the output from byte $((same + 1)), before the report on line $number"
  elif [[ ! $message =~ $storage_report ]]; then
    echo "the failed $kind on line $line is reported as: $message"
  elif [[ $number != "$line" ]]; then
    echo "the failed $kind on line $line is reported on line $number"
  fi
}

# The message of a failed storage call.
storage_report='^Memory overflow file for .* (not found|can not be read from|can not be written to)\.$'

# The fault's report makes the exit status 1. It can also stop the
# statement that traps; or the values that the failed statement would have
# made are missing, and a later statement traps on the others.
ends_by_fault() {
  local work=$1 status=$2 kind=$3
  [[ -n $kind ]] || return 1
  [[ $status == 1 ]] && return 0
  [[ $status == 3 ]] && grep -q '^Floating point error: ' "$work/stderr"
}

# The number of bytes at the start of OUT that EXPECTED holds as well.
common_prefix() {
  LC_ALL=C cmp "$1" "$2" 2>&1 | LC_ALL=C awk '
    / differ: / { sub(/.* differ: (byte|char) /, ""); sub(/,.*/, ""); print $0 - 1; found = 1 }
    /EOF on .* after byte / { sub(/.* after byte /, ""); sub(/,.*/, ""); print $0; found = 1 }
    /EOF on .* is empty/ { print 0; found = 1 }
    END { if (!found) print -1 }'
}

# Every "ERROR ON LINE" report in OUT: its byte offset, line number, end
# offset and message line. A report may begin in the middle of a line: an
# array display stops where its elements could not be read.
reports() {
  LC_ALL=C awk '
    { size = length($0) + 1 }
    reading { print at, number, offset + size, $0; reading = 0 }
    match($0, /ERROR ON LINE [0-9]+:$/) {
      at = offset + RSTART - 1; number = substr($0, RSTART + 14, RLENGTH - 15); reading = 1
    }
    { offset += size }' "$1"
}

# storage_report_on OUT LINE [WITHIN]: whether OUT reports a storage error
# on line LINE, ending within its first WITHIN bytes when given.
storage_report_on() {
  local at number end message
  while read -r at number end message; do
    [[ $number == "$2" && $message =~ $storage_report ]] && (( end <= ${3:-end} )) && return 0
  done < <(reports "$1")
  return 1
}

# Files in the run directory that the case does not allow; a removal that
# failed may leave its one overflow file.
files_left() {
  local case_base=$1 run_dir=$2 kind=$3
  local extra=() spared=0 entry
  while IFS= read -r -d '' entry; do
    if [[ $kind == remove && $spared == 0 && $entry == gw*.tmp ]]; then
      spared=1
      continue
    fi
    extra+=("$entry")
  done < <(unexpected_files "$case_base" "$run_dir")
  (( ${#extra[@]} > 0 )) && echo "${extra[*]}"
}

# The number of calls a case makes, from a run that injects nothing.
count_calls() {
  local session=$1 script=$2 mode=$3
  local case_base=${script%.gw}
  local work
  work=$(mktemp -d "$scratch/gridwork-sweep.XXXXXX")
  mkdir "$work/run"
  [[ -d "$case_base.setup" ]] && cp -a "$case_base.setup/." "$work/run/"
  local disk=()
  [[ $mode == disk ]] && disk=(disk)
  (cd "$work/run" && exec timeout 300 "$session" "$work/report" 0 "${disk[@]}" \
     < "$script" > /dev/null 2>&1)
  awk '$1 == "calls" { print $2 }' "$work/report"
  rm -rf "$work"
}

if [[ ${1:-} == --one ]]; then
  shift
  run_one "$@"
  exit 0
fi

jobs=$(nproc)
modes=(memory disk)
most=0
while getopts "j:m:n:" option; do
  case $option in
    j) jobs=$OPTARG ;;
    m) case $OPTARG in both) modes=(memory disk) ;; memory|disk) modes=("$OPTARG") ;; *) usage ;; esac ;;
    n) most=$OPTARG ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
(( $# >= 1 )) || usage
session=$(realpath "$1")
shift
cases=()
if (( $# > 0 )); then
  # Not resolved: a case may be a link, with its expectations beside the link.
  for script in "$@"; do cases+=("$(cd "$(dirname "$script")" && pwd)/$(basename "$script")"); done
else
  while IFS= read -r -d '' script; do cases+=("$script"); done \
    < <(find "$transcripts" -name '*.gw' ! -path '*.setup/*' ! -path '*.files/*' -print0 | sort -z)
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
results=$(mktemp "$scratch/gridwork-sweep-results.XXXXXX")
trap 'rm -f "$results"' EXIT
started=$SECONDS
transcript_count=0
{
  for script in "${cases[@]}"; do
    [[ -f "${script%.gw}.args" ]] && continue
    transcript_count=$((transcript_count + 1))
    for mode in "${modes[@]}"; do
      [[ $mode == disk && -e "${script%.gw}.memory-only" ]] && continue
      count=$(count_calls "$session" "$script" "$mode")
      if [[ -z $count ]]; then
        echo "FAIL ${script#"$transcripts"/} $mode 0: the run without a fault did not end normally" >> "$results"
        continue
      fi
      stride=1
      (( most > 0 && count > most )) && stride=$(( (count + most - 1) / most ))
      first=$(( ($(cksum <<< "$script $mode" | cut -d' ' -f1) % stride) + 1 ))
      for (( nth = first; nth <= count; nth += stride )); do
        printf '%s\0%s\0%s\0%s\0' "$script" "$mode" "$nth" "$count"
      done
      printf '%s\0%s\0%s\0%s\0' "$script" "$mode" "$((count + 1))" "$count"
    done
  done
  echo "$transcript_count" > "$results.transcripts"
} | xargs -0 -n 4 -P "$jobs" "$0" --one "$session" >> "$results"

transcript_count=$(cat "$results.transcripts")
rm -f "$results.transcripts"
runs=$(wc -l < "$results")
injected=$(awk '$1 == "ok" && $NF != "none"' "$results" | wc -l)
failures=$(grep -c '^FAIL' "$results")
grep '^FAIL' "$results"
sample=""
(( most > 0 )) && sample=", at most $most calls a case"
echo "fault sweep: $transcript_count transcripts (${modes[*]}$sample), $runs runs, $injected injected faults," \
     "$failures failures, $((SECONDS - started)) s"
(( failures == 0 ))
