#!/bin/sh
# The cost of the server's stamps and history on an import: a set-based update of N records
# ("update ... from" a table of the import's values, as the import runs it), timed by psql with the
# log's triggers and without them, on the same table in the same run, and the ratio of the two.
#
#   bench/history-trigger.sh CONNINFO [RECORDS] [RUNS]
#
# CONNINFO reaches a server as a login that may create databases (the tests' throw-away cluster:
# tools/pgcluster.sh start STATE, then the second line of STATE). A database of its own is made
# there and dropped at the end. RECORDS defaults to 1000000, RUNS to 3; medians are printed.
#
# Four ways are timed: "none" with the table's triggers disabled (the yardstick: the bare update),
# "stamps" with the row trigger that stamps version and who alone, "statement" the schema's own (the
# stamps, and the history written once per statement from the transition tables), and "row" the
# stamps with the same history written by a row trigger, one insert per changed record, for
# comparison.
set -e
[ $# -ge 1 ] || { echo "usage: $0 CONNINFO [RECORDS] [RUNS]" >&2; exit 2; }
conninfo=$1
records=${2:-1000000}
runs=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
schema=$here/../src/serverstore/ServerSchema.sql
db=history_bench_$$

psql_q() { psql -X -q -v ON_ERROR_STOP=1 "$@"; }
psql_q "$conninfo" -c "create database $db" >/dev/null
trap 'psql_q "$conninfo" -c "drop database if exists $db with (force)" >/dev/null' EXIT
target="$conninfo dbname=$db"
psql_q "$target" -1 -f "$schema" 2>/dev/null

psql_q "$target" -v records="$records" <<'SQL'
-- Records as an office keeps them, and an import that changes two fields of every one.
insert into main_qzpt_com (id, addtime, zt, yys, yps, tel, msr, yndg, bs, yngs)
select i, '2016-' || lpad((i % 12 + 1)::text, 2, '0') || '-' || lpad((i % 28 + 1)::text, 2, '0'),
       '远帆' || (i % 7), '邀约' || (i % 13), '应聘者' || i, (13800000000 + i)::text, '面试' || (i % 5),
       case when i % 3 = 0 then '是' else '否' end, case when i % 4 = 0 then '路远' end, '否'
from generate_series(1, :records) i;
create table original as select * from main_qzpt_com;
create table import as select id, addtime, zt, yys, yps, tel || '9' as tel, msr, yndg,
    coalesce(bs, '') || '已联系' as bs, yngs from main_qzpt_com;
alter table original add primary key (id);
alter table import add primary key (id);
-- The history written by a row trigger instead, for comparison.
create function record_history_row() returns trigger language plpgsql security definer as $$
begin
    if (new.addtime, new.zt, new.yys, new.yps, new.tel, new.msr, new.yndg, new.bs, new.yngs)
        is distinct from (old.addtime, old.zt, old.yys, old.yps, old.tel, old.msr, old.yndg, old.bs, old.yngs) then
        insert into record_history (record_id, at, who, action, changes)
        values (new.id, now(), session_user, 'update', jsonb_strip_nulls(jsonb_build_object(
            'addtime', case when new.addtime is distinct from old.addtime then jsonb_build_array(old.addtime, new.addtime) end,
            'zt', case when new.zt is distinct from old.zt then jsonb_build_array(old.zt, new.zt) end,
            'yys', case when new.yys is distinct from old.yys then jsonb_build_array(old.yys, new.yys) end,
            'yps', case when new.yps is distinct from old.yps then jsonb_build_array(old.yps, new.yps) end,
            'tel', case when new.tel is distinct from old.tel then jsonb_build_array(old.tel, new.tel) end,
            'msr', case when new.msr is distinct from old.msr then jsonb_build_array(old.msr, new.msr) end,
            'yndg', case when new.yndg is distinct from old.yndg then jsonb_build_array(old.yndg, new.yndg) end,
            'bs', case when new.bs is distinct from old.bs then jsonb_build_array(old.bs, new.bs) end,
            'yngs', case when new.yngs is distinct from old.yngs then jsonb_build_array(old.yngs, new.yngs) end)));
    end if;
    return null;
end $$;
create trigger record_history_row after update on main_qzpt_com for each row execute function record_history_row();
alter table main_qzpt_com disable trigger record_history_row;
vacuum analyze;
SQL

update_sql="update main_qzpt_com m set addtime = i.addtime, zt = i.zt, yys = i.yys, yps = i.yps, tel = i.tel,
 msr = i.msr, yndg = i.yndg, bs = i.bs, yngs = i.yngs from import i where m.id = i.id
 and (m.addtime, m.zt, m.yys, m.yps, m.tel, m.msr, m.yndg, m.bs, m.yngs)
 is distinct from (i.addtime, i.zt, i.yys, i.yps, i.tel, i.msr, i.yndg, i.bs, i.yngs)"

# Puts the records back as they were, with no trigger, and clears the history.
reset() {
    psql_q "$target" <<SQL
alter table main_qzpt_com disable trigger user;
truncate main_qzpt_com, record_history;
insert into main_qzpt_com select * from original;
alter table main_qzpt_com enable trigger user;
alter table main_qzpt_com disable trigger record_history_row;
vacuum analyze main_qzpt_com, record_history;
checkpoint;
SQL
}

# Times the update with the named triggers (none, statement or row), in milliseconds.
timed() {
    case $1 in
    none) setup="alter table main_qzpt_com disable trigger user;" ;;
    statement) setup="" ;;
    stamps) setup="alter table main_qzpt_com disable trigger record_history_update;" ;;
    row) setup="alter table main_qzpt_com disable trigger record_history_update; alter table main_qzpt_com enable trigger record_history_row;" ;;
    esac
    [ -z "$setup" ] || psql_q "$target" -c "$setup"
    start=$(date +%s%N)
    psql_q "$target" -c "$update_sql"
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

times=$(mktemp -d)
trap 'rm -rf "$times"; psql_q "$conninfo" -c "drop database if exists $db with (force)" >/dev/null' EXIT
i=0
while [ $i -lt "$runs" ]; do
    for way in none stamps statement row; do
        reset
        timed $way >>"$times/$way"
    done
    i=$((i + 1))
done
none=$(median <"$times/none")
stamps=$(median <"$times/stamps")
statement=$(median <"$times/statement")
row=$(median <"$times/row")
echo "update of $records records, median of $runs runs"
echo "triggers    ms     ratio to none"
awk -v n="$none" -v t="$stamps" -v s="$statement" -v r="$row" 'BEGIN {
    printf "none        %-6d 1.00\n", n
    printf "stamps      %-6d %.2f\n", t, t / n
    printf "statement   %-6d %.2f\n", s, s / n
    printf "row         %-6d %.2f\n", r, r / n }'
