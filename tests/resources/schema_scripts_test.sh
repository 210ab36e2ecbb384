#!/usr/bin/env bash
# The database creation scripts on the real engine: builds a new and an old database with
# isql-fb (embedded engine) in a private folder and reads them back through the catalogue.
# Usage: schema_scripts_test.sh <folder holding kinvex.sql and kinvex-old.sql>
set -uo pipefail
export LC_ALL=C   # the stored texts are Windows-1252 bytes, compared byte by byte

schema=${1:?usage: schema_scripts_test.sh <schema folder>}
command -v isql-fb >/dev/null || { echo "isql-fb is missing (package firebird3.0-utils)"; exit 1; }
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
case $work in *"'"*) echo "temporary folder name holds a quote: $work"; exit 1 ;; esac
# The embedded engine needs a lock folder it can write; a private one keeps runs apart.
export FIREBIRD_LOCK=$work/lock
mkdir "$work/lock"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

isql() { isql-fb -q -bail -user SYSDBA "$@"; }

# create_db FILE [CHARSET]: an empty dialect-3 database, as the installer makes it.
create_db() {
  printf "CREATE DATABASE '%s' DEFAULT CHARACTER SET %s;\nCOMMIT;\n" "$1" "${2:-NONE}" >"$work/create.sql"
  isql -i "$work/create.sql"
}

# query DB SQL: the rows of one text column, one a line, outer blanks trimmed.
query() {
  printf 'SET HEADING OFF;\n%s\n' "$2" >"$work/query.sql"
  isql -i "$work/query.sql" "$1" | sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' -e '/^$/d'
}

# expect WHAT ACTUAL EXPECTED
expect() {
  if [ "$2" != "$3" ]; then
    fail "$1"
    diff <(printf '%s\n' "$3") <(printf '%s\n' "$2") | sed 's/^/    /'
  fi
}

# Both scripts are plain ASCII, so no editor or checkout can change the bytes they store.
for f in kinvex.sql kinvex-old.sql; do
  if grep -n '[^ -~]' "$schema/$f"; then fail "$f holds bytes outside printable ASCII"; fi
done

new=$work/new.fdb
old=$work/old.fdb
create_db "$new" && isql -i "$schema/kinvex.sql" "$new" || { echo "FAIL: kinvex.sql did not run"; exit 1; }
create_db "$old" && isql -i "$schema/kinvex-old.sql" "$old" || { echo "FAIL: kinvex-old.sql did not run"; exit 1; }

# --- Tables and their column counts (the datasets' field counts) -------------------------
columns_per_table="
SELECT TRIM(r.RDB\$RELATION_NAME) || ' ' || COUNT(*)
FROM RDB\$RELATIONS r JOIN RDB\$RELATION_FIELDS rf ON rf.RDB\$RELATION_NAME = r.RDB\$RELATION_NAME
WHERE r.RDB\$SYSTEM_FLAG = 0 AND r.RDB\$VIEW_BLR IS NULL
GROUP BY r.RDB\$RELATION_NAME ORDER BY r.RDB\$RELATION_NAME;"
expect "tables and column counts of a new database" "$(query "$new" "$columns_per_table")" \
"CONFIGURACOES 2
CONVENIOS 1
ERGOMETRIAS 86
ESCORES 11
ESTAGIOS 6
ESTAGIOSDEF 6
EXAMES 19
FRASES 6
PACIENTES 13
PADROESPRESCRICAO 2
PROTOCOLOS 5
PROTOCOLOSDEF 5
REGISTROS 36
REGISTROSPRESSAO 11
REGISTROSRITMO 12
RESPONSAVEIS 4
RITMO 104
SOLICITANTES 1
TITULOSDORELATORIO 1
USUARIOS 5
VENTILOMETRIA 14
ZONAS 7
ZONASERGOMETRIAS 9"

# --- Columns whose length the start-up upgrades check or change ---------------------------
expect "lengths of the columns the upgrades look at" "$(query "$new" "
SELECT TRIM(rf.RDB\$RELATION_NAME) || '.' || TRIM(rf.RDB\$FIELD_NAME) || ' ' || f.RDB\$FIELD_LENGTH
FROM RDB\$RELATION_FIELDS rf JOIN RDB\$FIELDS f ON f.RDB\$FIELD_NAME = rf.RDB\$FIELD_SOURCE
WHERE TRIM(rf.RDB\$RELATION_NAME) || '.' || TRIM(rf.RDB\$FIELD_NAME) IN (
  'PACIENTES.REGISTROCLINICO', 'ERGOMETRIAS.TITULODORELATORIO', 'TITULOSDORELATORIO.TITULO',
  'EXAMES.DCM_PATIENTNAME', 'EXAMES.DCM_ACCESSIONNUMBER', 'EXAMES.DCM_STUDYINSTANCEUID',
  'EXAMES.DCM_PATIENTWEIGHT', 'EXAMES.DCM_PATIENTSIZE', 'EXAMES.PROCEDIMENTO',
  'CONFIGURACOES.DCM_MODALITY')
ORDER BY 1;")" \
"CONFIGURACOES.DCM_MODALITY 4
ERGOMETRIAS.TITULODORELATORIO 50
EXAMES.DCM_ACCESSIONNUMBER 256
EXAMES.DCM_PATIENTNAME 256
EXAMES.DCM_PATIENTSIZE 256
EXAMES.DCM_PATIENTWEIGHT 256
EXAMES.DCM_STUDYINSTANCEUID 256
EXAMES.PROCEDIMENTO 256
PACIENTES.REGISTROCLINICO 30
TITULOSDORELATORIO.TITULO 50"

# --- Text in character set NONE, and no foreign keys --------------------------------------
expect "text columns outside character set NONE, foreign keys" "$(query "$new" "
SELECT (SELECT COUNT(*) FROM RDB\$RELATION_FIELDS rf
        JOIN RDB\$RELATIONS r ON r.RDB\$RELATION_NAME = rf.RDB\$RELATION_NAME
        JOIN RDB\$FIELDS f ON f.RDB\$FIELD_NAME = rf.RDB\$FIELD_SOURCE
        WHERE r.RDB\$SYSTEM_FLAG = 0 AND f.RDB\$FIELD_TYPE IN (14, 37)
          AND COALESCE(f.RDB\$CHARACTER_SET_ID, 0) <> 0)
       || ' ' ||
       (SELECT COUNT(*) FROM RDB\$RELATION_CONSTRAINTS WHERE RDB\$CONSTRAINT_TYPE = 'FOREIGN KEY')
FROM RDB\$DATABASE;")" "0 0"

# --- Sequences ----------------------------------------------------------------------------
expect "sequences of a new database" "$(query "$new" "
SELECT TRIM(RDB\$GENERATOR_NAME) FROM RDB\$GENERATORS WHERE RDB\$SYSTEM_FLAG = 0 ORDER BY 1;")" \
"GEN_RESPONSAVEIS_ID
NUMERO_PROXIMO_EXAME
NUMERO_PROXIMO_PACIENTE
NUMERO_PROXIMO_PROTOCOLO"
expect "next patient, exam, physician and protocol numbers" "$(query "$new" "
SELECT (GEN_ID(NUMERO_PROXIMO_PACIENTE, 0) + 1) || ' ' || (GEN_ID(NUMERO_PROXIMO_EXAME, 0) + 1) || ' '
       || (GEN_ID(GEN_RESPONSAVEIS_ID, 0) + 1) || ' '
       || IIF(GEN_ID(NUMERO_PROXIMO_PROTOCOLO, 0) + 1 = (SELECT MAX(NUMERO) + 1 FROM PROTOCOLOS),
              'above the library', 'clashes with the library')
FROM RDB\$DATABASE;")" "1 1 1 above the library"

# --- Starting rows ------------------------------------------------------------------------
expect "settings row" "$(query "$new" "SELECT COUNT(*) || ' ' || MAX(DCM_MODALITY) FROM CONFIGURACOES;")" "1 ECG"
expect "report title as stored" "$(query "$new" "SELECT TITULO FROM TITULOSDORELATORIO;")" \
  "$(printf 'Teste Ergom\xe9trico')"
expect "report title length in bytes" \
  "$(query "$new" "SELECT OCTET_LENGTH(TITULO) FROM TITULOSDORELATORIO;")" "17"

# --- Protocols ----------------------------------------------------------------------------
staged=$(printf 'Est\xe1gios')
protocol_stages() { # TABLE-OF-PROTOCOLS TABLE-OF-STAGES
  echo "SELECT p.NOME || '|' || p.ERGOMETRO || '|' || p.TIPO || '|' || p.TIPO_VELOCIDADE || '|'
       || e.NUMEROESTAGIO || '|' || e.TEMPO || '|' || CAST(e.VELOCIDADE AS NUMERIC(7, 2)) || '|'
       || CAST(e.ELEVACAO AS NUMERIC(7, 2))
FROM $1 p JOIN $2 e ON e.NUMEROPROTOCOLO = p.NUMERO
WHERE p.NOME IN ('Bruce', 'Astrand') ORDER BY p.NOME DESC, e.NUMEROESTAGIO;"
}
bruce_and_astrand="Bruce|Esteira|$staged|mph|1|03:00|1.70|10.00
Bruce|Esteira|$staged|mph|2|06:00|2.50|12.00
Bruce|Esteira|$staged|mph|3|09:00|3.40|14.00
Bruce|Esteira|$staged|mph|4|12:00|4.20|16.00
Bruce|Esteira|$staged|mph|5|15:00|5.00|18.00
Bruce|Esteira|$staged|mph|6|18:00|5.50|20.00
Bruce|Esteira|$staged|mph|7|21:00|6.00|22.00
Astrand|Bicicleta|$staged|W|1|03:00|50.00|50.00
Astrand|Bicicleta|$staged|W|2|06:00|75.00|50.00
Astrand|Bicicleta|$staged|W|3|09:00|100.00|50.00
Astrand|Bicicleta|$staged|W|4|12:00|125.00|50.00
Astrand|Bicicleta|$staged|W|5|15:00|150.00|50.00
Astrand|Bicicleta|$staged|W|6|18:00|175.00|50.00
Astrand|Bicicleta|$staged|W|7|21:00|200.00|50.00
Astrand|Bicicleta|$staged|W|8|24:00|225.00|50.00
Astrand|Bicicleta|$staged|W|9|27:00|250.00|50.00
Astrand|Bicicleta|$staged|W|10|30:00|275.00|50.00"
expect "factory Bruce and Astrand" "$(query "$new" "$(protocol_stages PROTOCOLOSDEF ESTAGIOSDEF)")" "$bruce_and_astrand"
expect "library Bruce and Astrand" "$(query "$new" "$(protocol_stages PROTOCOLOS ESTAGIOS)")" "$bruce_and_astrand"

# Every factory and library protocol passes the workstation's protocol and stage checks, and
# the factory values fit the library columns they are copied into.
stage_rules="
WITH st AS (
  SELECT 'factory' AS ORIGEM, p.NUMERO, p.NOME, p.ERGOMETRO, p.TIPO, p.TIPO_VELOCIDADE,
         e.NUMEROESTAGIO, e.TEMPO, e.TEMPORAMPAPROVA, e.VELOCIDADE, e.ELEVACAO
  FROM PROTOCOLOSDEF p LEFT JOIN ESTAGIOSDEF e ON e.NUMEROPROTOCOLO = p.NUMERO
  UNION ALL
  SELECT 'library', p.NUMERO, p.NOME, p.ERGOMETRO, p.TIPO, p.TIPO_VELOCIDADE,
         e.NUMEROESTAGIO, e.TEMPO, e.TEMPORAMPAPROVA, e.VELOCIDADE, e.ELEVACAO
  FROM PROTOCOLOS p LEFT JOIN ESTAGIOS e ON e.NUMEROPROTOCOLO = p.NUMERO
), c AS (
  SELECT st.*, IIF(TEMPO SIMILAR TO '[0-9][0-9]:[0-5][0-9]',
                   CAST(SUBSTRING(TEMPO FROM 1 FOR 2) AS INTEGER) * 100
                   + CAST(SUBSTRING(TEMPO FROM 4 FOR 2) AS INTEGER), NULL) AS CODIGO
  FROM st
)
SELECT a.ORIGEM || ' ' || a.NOME || ' stage ' || COALESCE(a.NUMEROESTAGIO, 'none')
FROM c a
WHERE a.NUMEROESTAGIO IS NULL
   OR CHAR_LENGTH(a.NOME) > 20 OR CHAR_LENGTH(a.ERGOMETRO) > 10
   OR CHAR_LENGTH(a.TIPO) > 10 OR CHAR_LENGTH(a.TIPO_VELOCIDADE) > 7
   OR a.TIPO NOT IN ('Est' || x'E1' || 'gios', 'Rampa', 'Manual')
   OR NOT ((a.ERGOMETRO = 'Esteira' AND a.TIPO_VELOCIDADE IN ('mph', 'km/h'))
           OR (a.ERGOMETRO = 'Bicicleta' AND a.TIPO_VELOCIDADE IN ('W', 'kgfm')))
   OR a.CODIGO IS NULL OR a.TEMPORAMPAPROVA NOT SIMILAR TO '[0-9][0-9]:[0-5][0-9]'
   OR (a.TIPO = 'Est' || x'E1' || 'gios' AND a.CODIGO = 0)
   OR EXISTS (SELECT 1 FROM c b WHERE b.ORIGEM = a.ORIGEM AND b.NUMERO = a.NUMERO
                AND b.NUMEROESTAGIO < a.NUMEROESTAGIO AND b.CODIGO >= a.CODIGO)
   OR a.VELOCIDADE IS NULL OR a.ELEVACAO IS NULL OR a.VELOCIDADE < 0
   OR (a.ERGOMETRO = 'Esteira' AND (a.VELOCIDADE > 50 OR a.ELEVACAO > 30))
   OR (a.ERGOMETRO = 'Bicicleta'
       AND (a.VELOCIDADE > IIF(a.TIPO_VELOCIDADE = 'W', 1000, 10)
            OR a.ELEVACAO < 10 OR a.ELEVACAO > 500))
ORDER BY 1;"
expect "protocols breaking the stage rules" "$(query "$new" "$stage_rules")" ""

# --- Keys the workstation relies on -------------------------------------------------------
# Each case runs on its own copy of the new database: "ok" must run, "refused" must stop at a
# key or check constraint (not at any other error).
cases="ok|same name, another birth date|INSERT INTO PACIENTES (NOME, DATANASCIMENTO, NUMERO) VALUES ('ANA', '1950-01-01', 1); INSERT INTO PACIENTES (NOME, DATANASCIMENTO, NUMERO) VALUES ('ANA', '1960-01-01', 2);
refused|second patient with the same name and birth date|INSERT INTO PACIENTES (NOME, DATANASCIMENTO, NUMERO) VALUES ('ANA', '1950-01-01', 1); INSERT INTO PACIENTES (NOME, DATANASCIMENTO, NUMERO) VALUES ('ANA', '1950-01-01', 2);
refused|second patient with the same number|INSERT INTO PACIENTES (NOME, DATANASCIMENTO, NUMERO) VALUES ('ANA', '1950-01-01', 1); INSERT INTO PACIENTES (NOME, DATANASCIMENTO, NUMERO) VALUES ('BIA', '1950-01-01', 1);
ok|exam of another type under the same internal number, two exams showing one number|INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMERO) VALUES (1, 'ERGOMETRIA', 7); INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMERO) VALUES (1, 'ECG', 8); INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMERO) VALUES (2, 'ERGOMETRIA', 7);
refused|second exam with the same internal number and type|INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME) VALUES (1, 'ERGOMETRIA'); INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME) VALUES (1, 'ERGOMETRIA');
ok|exam details written before their exam row|INSERT INTO ERGOMETRIAS (NUMEROEXAME) VALUES (500); INSERT INTO REGISTROS (NUMEROEXAME, NUMEROREGISTRO, TIPOREGISTRO) VALUES (500, 1, 0); INSERT INTO REGISTROS (NUMEROEXAME, NUMEROREGISTRO, TIPOREGISTRO) VALUES (500, 1, 1); INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME) VALUES (500, 'ERGOMETRIA');
refused|repeated strip record key|INSERT INTO REGISTROS (NUMEROEXAME, NUMEROREGISTRO, TIPOREGISTRO) VALUES (500, 1, 0); INSERT INTO REGISTROS (NUMEROEXAME, NUMEROREGISTRO, TIPOREGISTRO) VALUES (500, 1, 0);
refused|repeated insurer|INSERT INTO CONVENIOS VALUES ('Unimed'); INSERT INTO CONVENIOS VALUES ('Unimed');
refused|repeated requesting physician|INSERT INTO SOLICITANTES VALUES ('Dr. Souza'); INSERT INTO SOLICITANTES VALUES ('Dr. Souza');
refused|repeated responsible physician|INSERT INTO RESPONSAVEIS (NOME, ID) VALUES ('Dr. Lima', 1); INSERT INTO RESPONSAVEIS (NOME, ID) VALUES ('Dr. Lima', 2);
refused|repeated report title|INSERT INTO TITULOSDORELATORIO VALUES ('Teste Ergom' || x'E9' || 'trico');
refused|repeated phrase mnemonic|INSERT INTO FRASES (SUPERGRUPO, GRUPO, MNEMONICO) VALUES ('Laudo', 'Normal', 'N1'); INSERT INTO FRASES (SUPERGRUPO, GRUPO, MNEMONICO) VALUES ('Laudo', 'Normal', 'N1');
refused|second settings row|INSERT INTO CONFIGURACOES (ID, DCM_MODALITY) VALUES (2, 'XA');"
while IFS='|' read -r outcome what statements; do
  cp "$new" "$work/case.fdb"
  printf '%s\nCOMMIT;\n' "$statements" >"$work/case.sql"
  if isql -i "$work/case.sql" "$work/case.fdb" >"$work/case.out" 2>&1; then ran=ok; else ran=refused; fi
  if [ "$ran" != "$outcome" ]; then
    fail "$what: expected $outcome, got $ran"; sed 's/^/    /' "$work/case.out"
  elif [ "$outcome" = refused ] && ! grep -q 'violation of PRIMARY or UNIQUE KEY constraint\|violates CHECK constraint' "$work/case.out"; then
    fail "$what: refused for another reason"; sed 's/^/    /' "$work/case.out"
  fi
done <<<"$cases"

# --- A database in another character set is refused untouched ----------------------------
create_db "$work/utf8.fdb" UTF8 || exit 1
if isql -i "$schema/kinvex.sql" "$work/utf8.fdb" >"$work/utf8.out" 2>&1; then
  fail "kinvex.sql ran on a database whose default character set is UTF8"
else
  grep -q 'character set must be NONE' "$work/utf8.out" || { fail "UTF8 database refused for another reason"; cat "$work/utf8.out"; }
  expect "tables left in the refused database" \
    "$(query "$work/utf8.fdb" "SELECT COUNT(*) FROM RDB\$RELATIONS WHERE RDB\$SYSTEM_FLAG = 0;")" "0"
fi

# --- The old database lacks exactly what the upgrades add --------------------------------
column_shapes="
SELECT TRIM(rf.RDB\$RELATION_NAME) || '.' || TRIM(rf.RDB\$FIELD_NAME) || ' ' || f.RDB\$FIELD_TYPE || ' '
       || COALESCE(f.RDB\$FIELD_SUB_TYPE, 0) || ' ' || f.RDB\$FIELD_LENGTH || ' '
       || COALESCE(rf.RDB\$NULL_FLAG, 0)
FROM RDB\$RELATION_FIELDS rf
JOIN RDB\$RELATIONS r ON r.RDB\$RELATION_NAME = rf.RDB\$RELATION_NAME
JOIN RDB\$FIELDS f ON f.RDB\$FIELD_NAME = rf.RDB\$FIELD_SOURCE
WHERE r.RDB\$SYSTEM_FLAG = 0 ORDER BY 1;"
query "$new" "$column_shapes" | sort >"$work/new.columns"
query "$old" "$column_shapes" | sort >"$work/old.columns"
expect "columns only in a new database (or shaped otherwise)" \
  "$(comm -23 "$work/new.columns" "$work/old.columns" | cut -d' ' -f1)" \
  "$(sort <<'LIST'
ERGOMETRIAS.AMPLITUDE1MV
ERGOMETRIAS.TITULODORELATORIO
PACIENTES.REGISTROCLINICO
PACIENTES.RG
PACIENTES.CPF
EXAMES.NUMERO
EXAMES.DCM_STATUSEXAME
EXAMES.DCM_EXAMEDICOM
EXAMES.DCM_PATIENTNAME
EXAMES.DCM_ACCESSIONNUMBER
EXAMES.DCM_STUDYINSTANCEUID
EXAMES.DCM_PATIENTWEIGHT
EXAMES.DCM_PATIENTSIZE
EXAMES.ID_RESPONSAVEL
EXAMES.PROCEDIMENTO
REGISTROS.DATAHORA
REGISTROS.UNIDADE
TITULOSDORELATORIO.TITULO
RESPONSAVEIS.ASSINATURA
RESPONSAVEIS.ID
CONFIGURACOES.ID
CONFIGURACOES.DCM_MODALITY
LIST
)"
expect "columns only in an old database (or shaped otherwise)" \
  "$(comm -13 "$work/new.columns" "$work/old.columns" | cut -d' ' -f1)" "PACIENTES.REGISTROCLINICO"
expect "old REGISTROCLINICO shorter than 30" "$(query "$old" "
SELECT IIF(f.RDB\$FIELD_LENGTH < 30, 'shorter', 'not shorter')
FROM RDB\$RELATION_FIELDS rf JOIN RDB\$FIELDS f ON f.RDB\$FIELD_NAME = rf.RDB\$FIELD_SOURCE
WHERE rf.RDB\$RELATION_NAME = 'PACIENTES' AND rf.RDB\$FIELD_NAME = 'REGISTROCLINICO';")" "shorter"
expect "sequences of an old database" \
  "$(query "$old" "SELECT COUNT(*) FROM RDB\$GENERATORS WHERE RDB\$SYSTEM_FLAG = 0;")" "0"
protocol_rows="
SELECT 'def ' || NOME || '|' || NUMERO || '|' || ERGOMETRO || '|' || TIPO || '|' || TIPO_VELOCIDADE FROM PROTOCOLOSDEF
UNION ALL SELECT 'lib ' || NOME || '|' || NUMERO || '|' || ERGOMETRO || '|' || TIPO || '|' || TIPO_VELOCIDADE FROM PROTOCOLOS
UNION ALL SELECT 'def ' || NUMEROPROTOCOLO || '|' || NUMEROESTAGIO || '|' || TEMPO || '|' || VELOCIDADE || '|' || ELEVACAO || '|' || TEMPORAMPAPROVA FROM ESTAGIOSDEF
UNION ALL SELECT 'lib ' || NUMEROPROTOCOLO || '|' || NUMEROESTAGIO || '|' || TEMPO || '|' || VELOCIDADE || '|' || ELEVACAO || '|' || TEMPORAMPAPROVA FROM ESTAGIOS
ORDER BY 1;"
expect "protocols of an old database same as of a new one" \
  "$(query "$old" "$protocol_rows")" "$(query "$new" "$protocol_rows")"

if [ "$failures" -ne 0 ]; then echo "$failures check(s) failed"; exit 1; fi
echo "database creation scripts: all checks passed"
