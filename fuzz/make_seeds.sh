#!/bin/sh
# Writes the seed corpora of the fuzz targets into $1/<target>/, from the documented
# examples of answers, arguments and number texts.
set -eu
out=$1
mkdir -p "$out/number_syntax_fuzz" "$out/argument_split_fuzz" "$out/answer_reader_fuzz" "$out/number_text_fuzz" \
         "$out/record_parser_fuzz" "$out/plot_log_fuzz" "$out/trajectories_fuzz"

n=0
seed() {  # seed TARGET PRINTF-FORMAT [ARGS...]
  target=$1
  shift
  n=$((n + 1))
  # shellcheck disable=SC2059
  printf "$@" > "$out/$target/seed-$n"
}

# Answers and arguments as the number syntax sees them.
for t in 100 3.14 3.14159 0.9 0.5 0.95 1 3 0 1000 1001 32501 32502 1.0 0.0 1.0001 1e-40 '$3E8' 3.5 12abc 1,5 \
         5. .5 . E5 + - 65537 40000 -2147483648 2147483647 2147483648 '$FFFFFFFF' '$100000000' '$0000000001' \
         1e39 1e38 0e4998 1e4998 1e-4998 1e4999 1.0E35 1e36 -0 +7 -32768 32767 1.7014118346e38 2.9e-39 3e-39 \
         99999999999999999999 0.000000000000000000001 1.5e+10 1E-3 '-$10' '+$ff'; do
  seed number_syntax_fuzz '%s' "$t"
done

# Command lines: NUL separates the arguments.
seed argument_split_fuzz '100\0003.14\000100\0000.9\0000.5\0000.95\0003'
seed argument_split_fuzz '100 3.14\000100\0000.9 0.5\0000.95\0003'
seed argument_split_fuzz '12abc'
seed argument_split_fuzz ''
seed argument_split_fuzz '\000\000100\000\0003.14'
seed argument_split_fuzz '1000\0001e39\0001\0000.9\0000.5\0000.95\0001'
seed argument_split_fuzz '0\0003.14\000100\0000.9\0000.5\0000.95\0001'
seed argument_split_fuzz '100\0003.14\0000\0000.9\0000.5\0000.95\0001'
seed argument_split_fuzz '100\t3.14\r\n100\0010.9\0000.5\0000.95\000-32768'

# Typed answers, with empty lines, CR LF, control characters and overlong runs.
seed answer_reader_fuzz '0\n1001\n1000\n3.14159\n100\n0.9\n0.5\n0.95\n3\n'
seed answer_reader_fuzz '\n\n   1000 extra\r\n\t3.14\r\n32501\r\n1.0\r\n1e-40\r\n0.5\r\n1.0001\r\n1\r\n100\r\n'
seed answer_reader_fuzz '$3E8\n3.5\n'
seed answer_reader_fuzz '123456789012345678901234567890123456789\n1.23456789012345678901234567890123456789012345678901234567890123456789\n'
seed answer_reader_fuzz '\000\001\037 7\000x\n8'

# Number text: width, decimals + 2, then a stored real (exponent byte first, sign in
# bit 7 of the last byte), a working value's ten bytes and an integer's four.
seed number_text_fuzz '\014\012\201\000\000\000\000\000\000\000\000\000\144\000\000\000'   # 1.0 in 12.8; 100
seed number_text_fuzz '\005\005\200\000\000\000\000\200\000\000\000\000\377\377\377\377'   # -0.5 in 5.3; -1
seed number_text_fuzz '\010\005\377\377\377\377\377\177\000\000\000\000\000\000\000\200'   # largest REAL in 8.3
seed number_text_fuzz '\020\002\001\000\000\000\000\000\000\000\000\000\377\377\377\177'   # smallest REAL in 16.0
seed number_text_fuzz '\006\002\207\000\000\000\000\110\000\000\000\000\014\000\000\000'   # 100 in width 6; 12
seed number_text_fuzz '\014\012\000\000\000\000\000\200\377\177\000\000\000\000\000\000'   # infinity as a working value
seed number_text_fuzz '\014\012\000\000\000\000\000\300\377\177\000\000\000\000\000\000'   # NaN as a working value

# Results files: a first byte that picks the piece size, then records as the program lays
# them out (length byte, text, spaces, CR LF at offsets 79 and 80).
record() {  # record TEXT: one 81-byte record; a text of 79 or 80 characters keeps CR LF over its end
  text=$1
  length=${#text}
  [ "$length" -le 78 ] || text=$(printf '%.78s' "$text")
  # shellcheck disable=SC2059
  printf "\\$(printf %03o "$length")"
  printf '%-78s\r\n' "$text"
}
results() {  # results RECORD-TEXTS...: one seed of that many records
  n=$((n + 1))
  {
    printf '\007'
    for t in "$@"; do record "$t"; done
  } > "$out/record_parser_fuzz/seed-$n"
}
results 'K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:   7.314' 'Achieved goal in generation     35' \
        'K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:   1.000' 'No better than ave. random search              256'
results 'K:10 G:1000000000000000000000000000000.00000000 E:100 M:0.900 CI:0.500 T:0.950 FOM:   7.314' \
        'Achieved goal in generation      7'
results 'K:100 G:-1.00000000000000000E+0036 E:100 M:-0.000 CI:0.500 T:0.950 FOM:  -0.500' \
        'No better than ave. random search              -256'
results 'Achieved goal in generation     35' 'K:007 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:1e308' 'x'
seed plot_log_fuzz '\001Maximum # of generations =  256.000\r\nWithin 29.91501%% of goal condition in generation 1\r\nWithin  1.68735%% of goal condition in generation 2\r\nK:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:  85.333\r\nAchieved goal in generation      3\r\n'
seed plot_log_fuzz '\011Within -40.00000%% of goal condition in generation -9223372036854775808\nWithin Inf%% of goal condition in generation 9223372036854775807\nWithin 1.00000000000000000E+0036%% of goal condition in generation 2\n'
seed plot_log_fuzz '\077Maximum # of generations = 2\nWithin 0.00000%% of goal condition in generation 1\nMaximum # of generations = 2\nWithin 0.00000%% of goal condition in generation 1\n'
seed trajectories_fuzz '\007# gademo trajectories 1\nexperiment\tsettings\toutcome\tgeneration\timprovements\n1\tK:10 G:  3.14159000 E:10 M:0.900 CI:0.500 T:0.950\tachieved\t5\t1:80.00000 3:30.00000\n2\tK:10 G: -3.14159000 E:10 M:0.900 CI:0.500 T:0.950\tmissed\t256\t1:-150.00000 2:NaN 9:Inf\n'
seed trajectories_fuzz '\005# gademo trajectories 2\nexperiment\tsettings\toutcome\tgeneration\timprovements\tseed\tprogram\n1\tK:10 G:  3.14159000 E:10 M:0.900 CI:0.500 T:0.950\tachieved\t5\t1:80.00000 3:30.00000\t203557387\tgademo 1.0.0\n2\tK:10 G:  3.14159000 E:10 M:0.900 CI:0.500 T:0.950\tmissed\t256\t\t4294967295\tgademo 1.0.0\n'
seed trajectories_fuzz '\001Maximum # of generations =    5.120\r\nWithin 40.00000%% of goal condition in generation 1\r\nWithin 20.00000%% of goal condition in generation 3\r\nK:100 G:  3.14159000 E:2 M:0.900 CI:0.500 T:0.950 FOM:   0.853\r\nNo better than ave. random search                5\r\n'
