# The line as its operators and supervisors use it: scans that forgive a
# slip, boards chosen by address and count, history selected by time and
# result, the pool listed and a dead run's numbers released, passwords
# never shown.  Each case body runs once per database.
. "$(dirname "${BASH_SOURCE[0]}")/rom_common.inc"
. "$(dirname "${BASH_SOURCE[0]}")/../postgres.inc"
. "$(dirname "${BASH_SOURCE[0]}")/line_common.inc"

# Every slip asks for the same board again, with its reason; the serial
# programmed already names where, when and with which number.
case_scan_slips() {
  samples
  line_machine old.txt 1
  vxrom pool add 02-00-00-00-00-00-00-00 02-00-00-00-00-00-00-09 --db "$DB"
  vxrom provision fw4.mem cfg.ini --serial 04:00.0=S9 --station bench-1 --db "$DB"
  expect_status 0
  line_machine m.txt 3
  printf '04:00.0 = A1\n# the second slot\n05-00-0 = A2\n' > slots.txt
  printf '\n  S1 \nS1\ns1\nS9\nX-2\n\377\nS2\nS3\n' > scanned.txt
  vxrom provision fw4.mem cfg.ini --scan --slots slots.txt --serial-pattern '[Ss][0-9]+' --db "$DB" < scanned.txt
  expect_status 0
  expect_out_has '3 programmed, 0 failed, 0 untouched'
  local why
  while IFS= read -r why; do
    expect_err_has "$why"
  done <<'W'
board in slot A1 (04:00.0): vxrom: slot A1 (04:00.0): no serial was given: scan this board's label again
slot A2 (05:00.0): "S1" is the serial of the board at 04:00.0 already
slot A2 (05:00.0): "s1" is the serial of the board at 04:00.0 already
"S9" was programmed at station bench-1 at
, EUI-64 02-00-00-00-00-00-00-00 (--rework 05:00.0 programs its board anew)
"X-2" is not of the line's pattern [Ss][0-9]+
that is not text
board at 06:00.0:
W
  vxrom history --json --station "$(hostname | tr A-Z a-z)" --db "$DB"
  json_check 'assert sorted((r["address"], r["serial"]) for r in doc) == [("04:00.0", "S1"), ("05:00.0", "S2"), ("06:00.0", "S3")], doc'
}

# Boards chosen by address and by count; a board of another revision is
# named, never passed over silently.  Nothing is touched when refused.
case_boards_chosen() {
  samples
  line_machine m.txt 3
  printf 'controller 07:00.0 revision 3 part MX25L4005A rom m-rom4.bin\n' >> m.txt
  head -c 32768 /dev/zero | tr '\0' '\377' > m-rom4.bin
  vxrom pool add 02-00-00-00-00-00-00-00 02-00-00-00-00-00-00-09 --db "$DB"
  # words|exit status|stderr mentions
  while IFS='|' read -r words code text; do
    [ -n "$words" ] || continue
    # shellcheck disable=SC2086
    vxrom provision fw4.mem cfg.ini --db "$DB" $words
    expect_status "$code"
    expect_err_has "$text"
    expect_pool 10 0 0 0
  done <<'T'
--expect 4|-6|3 boards are chosen, --expect 4: is a board missing, or one too many seated?
--address 09:00.0|-6|--address 09:00.0: no controller there
--address 07:00.0|-6|07:00.0 is a VX5130 (chip revision 3), not of the firmware's revision 4: left alone
--rework 09:00.0|-4|--rework 09:00.0: no chosen board there
T
  vxrom provision fw4.mem cfg.ini --db "$DB" --address 05:00.0 --address 06-00-0 --expect 2
  expect_status 0
  expect_out_has '2 programmed, 0 failed, 0 untouched'
  expect_err_has '07:00.0 is a VX5130 (chip revision 3)'
  expect_pool 8 0 2 0
}

# history selects by ISO 8601 times (zones honoured), result and run;
# anything else is refused.
case_history_selected() {
  samples
  line_machine m.txt 2
  echo "stuck 0x200 0x00" > stuck.txt
  sed -i '/rom2.bin/r stuck.txt' m.txt
  vxrom pool add 02-00-00-00-00-00-00-00 02-00-00-00-00-00-00-09 --db "$DB"
  vxrom provision fw4.mem cfg.ini --db "$DB"
  expect_status -20
  vxrom history --json --db "$DB"
  local first run
  first=$(python3 -c 'import json; print(min(r["started"] for r in json.load(open("out.txt"))))')
  run=$(python3 -c 'import json; print(json.load(open("out.txt"))[0]["run_id"])')
  # The same instant east of Greenwich, and a second later.
  local at later
  at=$(python3 -c 'import datetime, sys; t = datetime.datetime.strptime(sys.argv[1], "%Y-%m-%dT%H:%M:%SZ"); print((t + datetime.timedelta(hours=2)).strftime("%Y-%m-%dT%H:%M:%S+02:00"))' "$first")
  later=$(python3 -c 'import datetime, sys; t = datetime.datetime.strptime(sys.argv[1], "%Y-%m-%dT%H:%M:%SZ"); print((t + datetime.timedelta(hours=2, seconds=61)).strftime("%Y-%m-%d %H:%M:%S+0200"))' "$first")
  # words|exit status|records
  while IFS='|' read -r words code count; do
    [ -n "$words" ] || continue
    eval "vxrom history --json --db \"\$DB\" $words"
    expect_status "$code"
    [ "$code" = 0 ] || { expect_err_has 'is not a date or time'; continue; }
    json_check "assert len(doc) == $count, doc"
  done <<T
--since ${first%%T*}|0|2
--until ${first%%T*}|0|2
--since '$at'|0|2
--since '$later'|0|0
--until 2000-01-01|0|0
--result ok|0|1
--result failed|0|1
--run $run|0|2
--run nothing|0|0
--since today|-4|
--until 2026-13-45|-4|
T
  vxrom history --db "$DB"
  expect_status 0
  head -1 out.txt | grep -q '^STARTED  *STATION  *ADDRESS  *SERIAL  *EUI-64  *NOW  *RESULT$' || { cat out.txt >&2; fail "header"; }
  grep -q '  spoiled  *failed (-8)' out.txt || { cat out.txt >&2; fail "the failed attempt"; }
  vxrom history --csv --db "$DB"
  head -1 out.txt | tr -d '\r' | grep -q ',version,job,run_id,eui_state$' || fail "CSV header"
  grep -q ',0x1106,0x3483,' out.txt || { cat out.txt >&2; fail "subsystem IDs in hexadecimal"; }
  vxrom history --eui 02:00:00:00:00:00:00:07 --db "$DB"
  expect_status 0
  expect_err_has 'no record of 02-00-00-00-00-00-00-07: it is free in this store'
  vxrom history --eui 02-00-00-00-00-01-00-00 --db "$DB"
  expect_err_has 'it is not in this store'
  # The listing marks the board whose number the store spoiled.
  vxrom list --json --db "$DB"
  json_check 'by = {b["address"]: b for b in doc}
assert by["04:00.0"]["eui64_state"] == "programmed" and by["04:00.0"]["eui64_warning"] is None, by
assert by["05:00.0"]["contents"] == "damaged image" and by["05:00.0"]["eui64_state"] is None, by'
  store_sql "UPDATE vxrom_eui SET state = 'spoiled' WHERE eui64 = '02-00-00-00-00-00-00-00'"
  vxrom list --db "$DB"
  expect_err_has 'warning: 04-00-0: EUI-64 02-00-00-00-00-00-00-00 is spoiled in the pool: this board needs a rework'
}

# The pool listed by state; the numbers of a run that will not come back
# settled by hand, once the run is known dead.
case_pool_listed_and_released() {
  is_windows && skip "a worker's process is ended through its Linux id here"
  samples
  line_machine m.txt 2 'pause write until go.flag'
  vxrom pool add 02-00-00-00-00-00-00-00 02-00-00-00-00-00-00-09 --db "$DB"
  local VXSROM=$VXROM
  start provision fw4.mem cfg.ini --db "$DB" --station bench
  until grep -q '  write ' out.raw 2> /dev/null && [ "$(grep -c '  write ' out.raw)" -ge 2 ]; do sleep 0.02; done
  kill -KILL "$pid"
  finish
  vxrom pool list --state reserved --json --db "$DB"
  json_check 'assert [(s["first"], s["last"], s["count"], s["station"]) for s in doc] == [("02-00-00-00-00-00-00-00", "02-00-00-00-00-00-00-01", 2, "bench")], doc'
  local run
  run=$(python3 -c 'import json; print(json.load(open("out.txt"))[0]["run_id"])')
  # Its workers still write: the run is alive.
  vxrom pool release --run "$run" --db "$DB"
  expect_status -4
  expect_err_has "is alive"
  vxrom pool release --station bench --host elsewhere --db "$DB"
  expect_status 0
  expect_out <<< 'released 0 reserved EUI-64s as spoiled'
  # The workers ended too (this run's, as the journal notes them): the
  # numbers are released as spoiled.
  local worker
  for worker in $(python3 -c 'import sqlite3, sys
for (pid,) in sqlite3.connect(sys.argv[1]).execute("select pid from journal_process where run_id = ?", (sys.argv[2],)):
    print(pid)' "${VXROM_JOURNAL:-home/state/vxrom/journal.db}" "$run"); do
    kill -KILL "$worker" 2> /dev/null || true
    while kill -0 "$worker" 2> /dev/null && ! grep -q '^[^)]*) Z' "/proc/$worker/stat" 2> /dev/null; do sleep 0.02; done
  done
  vxrom pool release --run "$run" --db "$DB"
  expect_status 0
  expect_out <<< 'released 2 reserved EUI-64s as spoiled'
  vxrom pool list --db "$DB"
  expect_out <<'L'
state  first  last  count  station  host  run_id
spoiled  02-00-00-00-00-00-00-00  02-00-00-00-00-00-00-01  2  -  -  -
free  02-00-00-00-00-00-00-02  02-00-00-00-00-00-00-09  8  -  -  -
L
  vxrom history --json --eui 02-00-00-00-00-00-00-01 --db "$DB"
  json_check 'assert len(doc) == 1 and "released by hand" in doc[0]["reason"] and doc[0]["eui_state"] == "spoiled", doc'
}

# A password is never shown, in a URL's userinfo either; postgresql://
# URLs reach the server through its ODBC driver.
test_passwords_masked_and_urls_taken() {
  vxrom pool status --db 'postgresql://station:hunter2@%2Fnowhere%2Fat%2Fall/line'
  expect_status -22
  expect_err_has 'postgresql://station:***@'
  ! grep -q hunter2 err.txt out.txt || fail "the password was shown"
  vxrom pool status --db 'postgresql://station:hunter2@host/line?port=1'
  expect_status -22
  expect_err_has 'not postgresql://USER[:PASSWORD]@HOST'
  ! grep -q hunter2 err.txt out.txt || fail "the password was shown"
  database postgres
  local dir
  dir=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$PG_DIR")
  vxrom pool add 02-00-00-00-00-00-00-00 --db "postgresql://vxrom:secret@$dir/postgres"
  expect_status 0
  expect_out <<< 'added 1 EUI-64 in 1 range: 02-00-00-00-00-00-00-00 to 02-00-00-00-00-00-00-00'
}

# The guide's commands for a line, as written there, on a machine of two
# boards: each does what the guide says without a complaint.
test_guide_examples_run() {
  samples
  cp fw4.mem fw.mem
  cp cfg.ini config.ini
  line_machine m.txt 2
  printf '02-56-58-FF-FD-00-00-01\n02-56-58-FF-FD-00-00-07\n' > numbers.txt
  export VXROM_DB="sqlite:$PWD/line.db"
  awk '/^## Running a line/ {on = 1} on && /^    vxrom / {sub(/^    /, ""); print}' \
    "$E2E_EXAMPLES/../docs/guide.md" > examples.txt
  [ "$(wc -l < examples.txt)" -ge 4 ] || fail "the guide has lost its examples"
  local line
  while IFS= read -r line; do
    # shellcheck disable=SC2086
    vxrom ${line#vxrom }
    [ "$status" -eq 0 ] || fail "the guide's \"$line\" ended with $status: $(cat err.txt)"
  done < examples.txt
  vxrom history --json
  json_check 'assert sorted(r["serial"] for r in doc) == ["SN1001", "SN1002"], doc'
}

for backend in sqlite postgres; do
  for body in scan_slips boards_chosen history_selected pool_listed_and_released; do
    eval "test_${body}_$backend() { database $backend; case_$body; }"
  done
done
