# Right, but leaves a process of its own session behind, holding the output open.
setsid sh -c 'sleep 3017; echo class-fixture-escaped' &
printf 'Digite um numero: '
read -r first
printf '\nDigite outro numero: '
read -r second
first=$((first)) second=$((second))
total=$(( (first + second + 2147483648) % 4294967296 ))
[ "$total" -lt 0 ] && total=$((total + 4294967296))
printf '\n \n \n %s+%s=%s' "$first" "$second" "$((total - 2147483648))"
