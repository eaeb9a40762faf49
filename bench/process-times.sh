# Helpers of the hand-run scripts that time whole processes, sourced by them. The machine may be shared, so
# each figure is the median of several runs, and processor time (user + system) is the figure to compare:
# wall time is printed beside it but grows with whatever else runs.

median() {
  sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# Median user+system and wall seconds of running "$@" $runs times, its output discarded. Prints "CPU WALL";
# fails when the command does.
median_times() {
  local report cpu=() wall=() user system elapsed
  report=$(mktemp)
  for ((i = 0; i < runs; ++i)); do
    /usr/bin/time -o "$report" -f '%U %S %e' "$@" >/dev/null 2>&1 || { rm -f "$report"; return 1; }
    read -r user system elapsed <"$report"
    cpu+=("$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')")
    wall+=("$elapsed")
  done
  rm -f "$report"
  printf '%s %s\n' "$(printf '%s\n' "${cpu[@]}" | median)" "$(printf '%s\n' "${wall[@]}" | median)"
}
