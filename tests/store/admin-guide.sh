#!/bin/sh
# Runs the administrator's guide's own commands (docs/ADMIN.md, the blocks marked "sh office-setup"
# and the passwords of "psql office-password"), as they stand, on an empty cluster of its own made
# in a temporary folder, and then checks that the three logins the guide makes connect over TLS
# with their passwords and have the rights of their levels, and that nothing else gets in. So the
# guide cannot drift from the program's schema and roles.
#
#   tests/store/admin-guide.sh SOURCE_DIR
#
# The guide's commands run as the operating system's postgres user, as the guide says; the test
# needs root to become it, and skips (exit 77) without.
set -eu
source_dir=$1
guide=$source_dir/docs/ADMIN.md

if [ "$(id -u)" != 0 ]; then
    echo "SKIP: the guide's commands run as the postgres user, which only root can become here"
    exit 77
fi
bindir=/usr/lib/postgresql/15/bin
[ -x "$bindir/initdb" ] || { echo "FAIL: no PostgreSQL 15 in $bindir"; exit 1; }

work=$(mktemp -d -t admin-guide.XXXXXX)
chmod 755 "$work"
cleanup() {
    su postgres -s /bin/sh -c "$bindir/pg_ctl -D '$work/data' -m immediate stop" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The guide's blocks, each in a file of its own, in their order.
awk -v dir="$work" '
    /^```sh office-setup$/ { n++; file = sprintf("%s/block%d.sh", dir, n); on = 1; next }
    /^```psql office-password$/ { file = dir "/passwords"; on = 1; next }
    /^```$/ { on = 0; next }
    on { print > file }
' "$guide"
blocks=$(ls "$work"/block*.sh | wc -l)
[ "$blocks" -ge 5 ] || { echo "FAIL: only $blocks blocks marked office-setup in the guide"; exit 1; }

# What the guide asks the reader to set, for this machine: a port of its own on the loopback.
port=$((20000 + $$ % 20000))
mkdir -p "$work/src/serverstore" "$work/tools"
cp "$source_dir/src/serverstore/ServerSchema.sql" "$work/src/serverstore/"
cp "$source_dir/tools/server-roles.sql" "$work/tools/"
cat > "$work/env" <<EOF
export PGDATA=$work/data
export PGPORT=$port
export PGHOST=$work
export LISTEN=127.0.0.1
export OFFICE_NET=127.0.0.1/32
export SERVER_NAME=localhost
EOF
chown -R postgres "$work"

as_postgres() {
    su postgres -s /bin/sh -c "cd '$work' && . ./env && $1"
}

for n in $(seq 1 "$blocks"); do
    if ! as_postgres "sh -e ./block$n.sh" >"$work/out$n" 2>&1; then
        echo "FAIL: the guide's block $n failed:"
        cat "$work/block$n.sh" "$work/out$n"
        exit 1
    fi
    # The cluster's own socket in the test's folder, not the machine's: after initdb, before the
    # guide's settings.
    if [ "$n" = 1 ]; then
        echo "unix_socket_directories = '$work'" >>"$work/data/postgresql.conf"
    fi
done
echo "the guide's $blocks blocks ran"

# The notices the guide says to expect of the schema script on a new database, and no others.
missing=$(cat "$work"/out* | grep -c "does not exist, skipping" || true)
there=$(cat "$work"/out* | grep -c "already exists, skipping" || true)
words=$(cat "$work"/out* | grep -c . || true)
if [ "$missing" != 7 ] || [ "$there" != 1 ] || [ "$words" != 8 ]; then
    echo "FAIL: the guide says seven notices 'does not exist, skipping' and one 'already exists, skipping':"
    cat "$work"/out*
    exit 1
fi

# The passwords, typed at psql's prompt as the guide has them typed (script gives psql a terminal).
: >"$work/pgpass"
while read -r command login; do
    [ "$command" = '\password' ] || { echo "FAIL: not a \\password line: $command $login"; exit 1; }
    password="pw-$login-$$"
    # psql empties the terminal's input as it turns echo off: each answer waits for its prompt.
    (sleep 1; printf '%s\n' "$password"; sleep 1; printf '%s\n' "$password") \
        | as_postgres "script -qec \"psql -X -d recruitment -c '\\\\password $login'\" /dev/null" >/dev/null
    echo "localhost:$port:recruitment:$login:$password" >>"$work/pgpass"
done <"$work/passwords"
chmod 600 "$work/pgpass"
export PGPASSFILE="$work/pgpass"
unset PGHOST PGPORT PGDATA

# Each login over TLS with its password: what its level may, and what it may not.
fails=0
expect() {
    login=$1
    wanted=$2
    shift 2
    if psql -X -q -v ON_ERROR_STOP=1 "host=localhost port=$port dbname=recruitment user=$login sslmode=require" \
        "$@" >"$work/psql.out" 2>&1; then got=ok; else got=refused; fi
    if [ "$got" != "$wanted" ]; then
        echo "FAIL: $login $*: $got, expected $wanted"
        cat "$work/psql.out"
        fails=$((fails + 1))
    fi
}
expect rita ok -c "insert into main_qzpt_com (addtime, yps, tel) values ('2027-01-04', '张三', '138')"
expect rita ok -c "update main_qzpt_com set bs = '已约' where yps = '张三'"
expect rita ok -c "select main_qzpt_com_lock_for_import()"
expect rita refused -c "begin" -c "lock table main_qzpt_com in access exclusive mode"
expect rita refused -c "select main_qzpt_com_delete(1)"
expect vera ok -c "select count(*) from main_qzpt_com" -c "select count(*) from record_history"
expect vera refused -c "insert into main_qzpt_com (yps) values ('x')"
expect vera refused -c "select main_qzpt_com_lock_for_import()"
expect adam ok -c "select lookup_list_save('zt', '远帆')"
expect adam ok -c "select main_qzpt_com_delete(id) from main_qzpt_com"
expect adam refused -c "begin" -c "lock table lookup_list in access exclusive mode"
expect hr_owner ok -c "select count(*) from record_history where action = 'delete'"
# Nothing but TLS, and no login of the cluster without a level: the database is closed to PUBLIC.
if psql -X "host=localhost port=$port dbname=recruitment user=rita sslmode=disable" -c "select 1" >/dev/null 2>&1; then
    echo "FAIL: a connection without TLS was let in"
    fails=$((fails + 1))
fi
su postgres -s /bin/sh -c "cd '$work' && . ./env && createuser nobody && psql -X -q -d postgres -c \"alter role nobody password 'pw-nobody'\"" >/dev/null
echo "localhost:$port:recruitment:nobody:pw-nobody" >>"$work/pgpass"
expect nobody refused -c "select 1"

[ "$fails" = 0 ] || exit 1
echo "three logins work with the rights of their levels, over TLS alone"
