import '../assets/studio.css';
import { start } from './frame/start';

void start();
