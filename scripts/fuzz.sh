#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer)
# in build-fuzz/ and runs them one after the other with their seeds; any finding fails.
#   scripts/fuzz.sh                                    every target for 60 seconds
#   scripts/fuzz.sh 1800                               every target for 30 minutes
#   scripts/fuzz.sh 600 fuzz_labcheck fuzz_findings    only these targets
set -euo pipefail
cd "$(dirname "$0")/.."

all_targets=(fuzz_settings fuzz_schemaentry fuzz_labcheck fuzz_xmllines fuzz_findings fuzz_tokens fuzz_integers fuzz_colouring)

seconds=${1:-60}
if [[ ! $seconds =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [SECONDS] [TARGET...]   targets: ${all_targets[*]}" >&2
  exit 2
fi
shift $(($# > 0 ? 1 : 0))
targets=("$@")
((${#targets[@]})) || targets=("${all_targets[@]}")
for t in "${targets[@]}"; do
  if [[ " ${all_targets[*]} " != *" $t "* ]]; then
    echo "unknown target $t; targets: ${all_targets[*]}" >&2
    exit 2
  fi
done

# The build's own packages and, for the fuzzers, clang with its sanitizer and
# libFuzzer runtimes, llvm-symbolizer for readable stack traces, and the
# validator's own library, which the lab rules' target asks.
bash scripts/setup.sh clang libclang-rt-dev llvm libxml2-dev

dir=build-fuzz
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# -O1 keeps the runs fast; a Debug build keeps Qt's own index checks.
cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DDUDUDOZID_FUZZ=ON -DDUDUDOZID_TESTS=OFF -DDUDUDOZID_BENCHMARKS=OFF "${launcher[@]}"
cmake --build "$dir" --target "${targets[@]}" -j"$(nproc)"

# Seeds: the small hand-made ones in tests/fuzz/seeds/, and real files from the
# shared corpus and dist/, gathered afresh for every run so that the
# repository stays lean.
corpus=${DUDUDOZID_CORPUS_DIR:-tests/data/corpus}
seeds=$dir/seeds
rm -rf "$seeds"
mkdir -p "$seeds"/{settings,schemaentry,labcheck,xmllines,findings,tokens,integers,colouring}
gather() { # gather NAME FILE...: files of at most 32 KiB, named after their path
  local f name
  local into=$seeds/$1
  shift
  for f in "$@"; do
    [[ -f $f && $(stat -c %s "$f") -le 32768 ]] || continue
    name=${f#"$corpus"/}
    [[ $name == "$f" ]] || name=corpus/$name
    cp --no-preserve=mode "$f" "$into/${name//\//_}"
  done
}
shopt -s nullglob
[[ -d $corpus ]] || echo "No corpus at $corpus: the fuzzers start from the seeds in tests/fuzz/seeds/ and dist/."
schemas=("$corpus"/lab-ready/test/schemas/*.{xsd,imp,inc} dist/XSD/*.xsd)
labfiles=("$corpus"/lab-ready/test/schemas/*.xml "$corpus"/libxml2-schemas/test/schemas/*.xml dist/samples/*.xml)
gather schemaentry "${schemas[@]}"
gather labcheck "${labfiles[@]}"
gather xmllines "${labfiles[@]}"
gather colouring "${labfiles[@]}" "${schemas[@]}"
gather tokens dist/XSD/*.xsd dist/samples/*.xml
# The validator's lines as the corpus recorded them: its fourth column holds
# them joined by "\n", with "\\", "\t" and "\r" escaped.
if [[ -f $corpus/lab-ready/pairs.tsv ]]; then
  perl -e '
    my ($table, $into) = @ARGV;
    open(my $in, "<", $table) or die "$table: $!";
    <$in>; # the header
    my $n = 0;
    while (my $row = <$in>) {
      chomp $row;
      my $stderr = (split /\t/, $row, -1)[3] // "";
      $stderr =~ s/\\(.)/$1 eq "n" ? "\n" : $1 eq "t" ? "\t" : $1 eq "r" ? "\r" : $1/ge;
      for my $line (split /\n/, $stderr) {
        open(my $out, ">", sprintf("%s/validator-%03d", $into, $n++)) or die "$into: $!";
        print $out $line;
        close $out;
      }
    }' "$corpus/lab-ready/pairs.tsv" "$seeds/findings"
fi

# A smaller quarantine than the default 256 MiB still holds every block freed
# while one input runs, and keeps the runs fast and small.
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:quarantine_size_mb=64}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

logs=$dir/logs
rm -rf "$logs"
mkdir -p "$logs" "$dir/findings"
# Ctrl-C or a termination ends the running fuzzer and the script.
fuzzer=
trap '[[ -z $fuzzer ]] || kill "$fuzzer" 2>/dev/null; exit 130' INT
trap '[[ -z $fuzzer ]] || kill "$fuzzer" 2>/dev/null; exit 143' TERM

echo "Fuzzing ${#targets[@]} target(s) for $seconds s each, one after the other."
failed=0
for t in "${targets[@]}"; do
  name=${t#fuzz_}
  log=$logs/$t.log
  echo "$t: running (log: $log)"
  # The first folder collects what the run finds new, so that a later run in
  # the same build folder goes on from there.
  mkdir -p "$dir/corpus/$name"
  status=0
  "$dir/tests/fuzz/$t" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=16384 -timeout=10 \
    -print_final_stats=1 -dict="tests/fuzz/$name.dict" -artifact_prefix="$dir/findings/$name-" \
    "$dir/corpus/$name" "tests/fuzz/seeds/$name" "$seeds/$name" >"$log" 2>&1 &
  fuzzer=$!
  wait "$fuzzer" || status=$?
  fuzzer=
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || true)
  if ((status == 0)); then
    echo "$t: no finding in ${runs:-?} runs"
  else
    failed=1
    echo "$t: FAILED (exit status $status); the input is in $dir/findings/, the end of the log follows:"
    tail -n 60 "$log"
  fi
done
exit "$failed"
